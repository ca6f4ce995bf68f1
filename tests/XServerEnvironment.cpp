#include "tools/xsupport/XServerAtoms.h"

#include <gtest/gtest.h>

namespace
{
// JUCE reads the atoms once, when a component first needs the desktop, so they
// must exist before any test builds a component.
struct XServerEnvironment : ::testing::Environment
{
    void SetUp() override { createWindowManagerAtoms(); }
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new XServerEnvironment);
} // namespace
