# bash completion for zeri-render
#
# The option names come from the installed program's own --help, so an option
# added to the renderer completes without a change here.

_zeri_render()
{
    local cur prev words cword
    _init_completion || return

    case $prev in
        -o)
            _filedir -d
            return
            ;;
        --preset-file)
            _filedir xml
            return
            ;;
        --plot)
            _filedir png
            return
            ;;
        --json)
            _filedir json
            return
            ;;
        --bits)
            COMPREPLY=($(compgen -W '16 24 32f' -- "$cur"))
            return
            ;;
        --dither)
            COMPREPLY=($(compgen -W 'none tpdf' -- "$cur"))
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W 'wav aiff flac' -- "$cur"))
            return
            ;;
        --power | --monitor)
            COMPREPLY=($(compgen -W '0 1' -- "$cur"))
            return
            ;;
        --amount | --threshold | --attack | --release | --frequency | --focus | --range | --mix | \
            --block | --jobs | --shard)
            # A number (or K/N): nothing to offer.
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        local options
        options=$("${words[0]}" --help 2>/dev/null | grep -oE -- '(^|[ [])--?[a-z][a-z0-9-]*' | tr -d ' [' | sort -u)
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    _filedir '@(wav|WAV|aif|AIF|aiff|AIFF|flac|FLAC|ogg|OGG)'
}
complete -F _zeri_render zeri-render
