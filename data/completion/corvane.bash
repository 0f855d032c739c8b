# bash completion for corvane, corvane-dde, corvane-dos and corvane-machine.
# Installed once under each program's name in bash-completion's folder.

# The machines of the default machine's folder, and folders as usual.
_corvane_machine_folders() {
  local cur=$1 base=${XDG_DATA_HOME:-}
  [[ $base == /* ]] || base=$HOME/.local/share
  local machine
  for machine in "$base"/corvane/machines/*/machine.ini; do
    [[ -f $machine ]] || continue
    machine=${machine%/machine.ini}
    [[ $machine == "$cur"* ]] && COMPREPLY+=("$machine")
  done
  local IFS=$'\n'
  COMPREPLY+=($(compgen -d -- "$cur"))
  compopt -o filenames 2>/dev/null
}

_corvane_program() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && return 0  # Corvane's own command line
  done
  case $prev in
    --machine) _corvane_machine_folders "$cur"; return 0 ;;
  esac
  COMPREPLY=($(compgen -W '--window --console --batch --machine --help --version --' -- "$cur"))
}

# The first word that is no option (and no option's value): the command.
_corvane_command_word() {
  local i word
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      --machine) ((i++)) ;;
      -*) ;;
      *) printf '%s' "$word"; return 0 ;;
    esac
  done
}

_corvane_machine_tool() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  local commands='new import list remove mcb locate env tasks dir reboot'
  local command
  command=$(_corvane_command_word)
  case $prev in
    --machine) _corvane_machine_folders "$cur"; return 0 ;;
    --env-size | --set | --unset) return 0 ;;
  esac
  if [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return 0
  fi
  case $command in
    new)
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--env-size --set --unset --machine' -- "$cur"))
      else
        local IFS=$'\n'
        COMPREPLY=($(compgen -d -- "$cur"))
        compopt -o filenames 2>/dev/null
      fi ;;
    import)
      local IFS=$'\n'
      COMPREPLY=($(compgen -f -- "$cur"))
      compopt -o filenames 2>/dev/null ;;
    list)
      local IFS=$'\n'
      COMPREPLY=($(compgen -d -- "$cur"))
      compopt -o filenames 2>/dev/null ;;
    env)
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--machine' -- "$cur"))
      else
        COMPREPLY=($(compgen -W 'master windows win386 task' -- "$cur"))
        _corvane_machine_folders "$cur"
      fi ;;
    *)
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--machine' -- "$cur"))
      else
        _corvane_machine_folders "$cur"
      fi ;;
  esac
}

_corvane_dos_tool() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  local command
  command=$(_corvane_command_word)
  case $prev in
    --machine) _corvane_machine_folders "$cur"; return 0 ;;
    --cwd | --show | --wait) return 0 ;;
  esac
  case $command in
    '') COMPREPLY=($(compgen -W 'env set winexec which --machine --help --version' -- "$cur")) ;;
    winexec) COMPREPLY=($(compgen -W '--cwd --show --wait' -- "$cur")) ;;
    which) COMPREPLY=($(compgen -W '--cwd' -- "$cur")) ;;
  esac
}

_corvane_dde_tool() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  case $prev in
    --machine) _corvane_machine_folders "$cur"; return 0 ;;
  esac
  # SERVICE TOPIC request|execute ITEM|TEXT, after the options.
  local i n=0
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --machine) ((i++)) ;;
      -*) ;;
      *) ((n++)) ;;
    esac
  done
  case $n in
    0) COMPREPLY=($(compgen -W 'Corvane --machine --help --version' -- "$cur")) ;;
    1) COMPREPLY=($(compgen -W 'PATH SET System' -- "$cur")) ;;
    2) COMPREPLY=($(compgen -W 'request execute' -- "$cur")) ;;
  esac
}

complete -F _corvane_program corvane
complete -F _corvane_machine_tool corvane-machine
complete -F _corvane_dos_tool corvane-dos
complete -F _corvane_dde_tool corvane-dde
