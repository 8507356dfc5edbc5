# bash completion for tovrask-render
_tovrask_render() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  local options="--preset --list-presets --set --set-text --list --json --stems --jobs
    --block-size --no-latency-compensation --preroll --tail --format --encoding --channels
    --progress --quiet --help --version"
  case $prev in
    -p|--preset)
      COMPREPLY=($(compgen -W "$(tovrask-render --list-presets 2>/dev/null | cut -d' ' -f1)" -- "$cur"))
      return ;;
    --format)
      COMPREPLY=($(compgen -W "wav flac aiff ogg opus mp3" -- "$cur"))
      return ;;
    --encoding)
      COMPREPLY=($(compgen -W "pcm16 pcm24 pcm32 float double vorbis" -- "$cur"))
      return ;;
    -s|--set|-t|--set-text|-j|--jobs|-b|--block-size|--preroll|--tail|--channels)
      return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi
  # Plug-ins by name from the usual folders, and files.
  local names
  names=$(for d in ${LXVST_PATH//:/ } ${VST_PATH//:/ } ~/.lxvst ~/.vst /usr/local/lib/lxvst \
            /usr/lib/lxvst; do ls "$d" 2>/dev/null; done | sed -n 's/\.so$//p')
  COMPREPLY=($(compgen -W "$names" -- "$cur") $(compgen -f -- "$cur"))
}
complete -o filenames -F _tovrask_render tovrask-render
