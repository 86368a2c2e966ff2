# bash completion for trackwise-cli: commands, their options, and files.
_trackwise_cli() {
  local cur prev command options
  cur="${COMP_WORDS[COMP_CWORD]}"
  prev="${COMP_WORDS[COMP_CWORD-1]}"
  if [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(compgen -W "new tree info import playlist compact rescan find convert relocate --help --version" -- "$cur"))
    return
  fi
  command="${COMP_WORDS[1]}"
  case "$command" in
    info) options="--extended --help" ;;
    import) options="--structure --category --artist --album --subdirs --extended --help" ;;
    playlist) options="--expanded --random --output --help" ;;
    find) options="--limit --help" ;;
    convert) options="--map --help" ;;
    *) options="--help" ;;
  esac
  case "$prev" in
    --structure) COMPREPLY=($(compgen -W "1 2 3 4 5" -- "$cur")); return ;;
    --category|--artist|--album|--limit) COMPREPLY=(); return ;;
  esac
  if [[ "$cur" == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  elif [ "$command" = import ] && [ "$COMP_CWORD" -eq 3 ]; then
    COMPREPLY=($(compgen -d -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -o filenames -F _trackwise_cli trackwise-cli
