# Sourced by tools/run and tools/test: configures a build folder only when it is new or was
# configured with other settings. Expects $root, the source folder.

# configured DIR ARGS...: true when DIR holds a build configured with exactly ARGS.
configured() {
  local dir=$1
  shift
  local stamp="$dir/.verbina-configure-args"
  [[ -f $dir/build.ninja && -f $stamp && $(cat "$stamp") == "$*" ]]
}

# configure DIR ARGS...: runs CMake in DIR with ARGS unless it is configured so already.
configure() {
  local dir=$1
  shift
  configured "$dir" "$@" && return 0
  mkdir -p "$dir"
  cmake -S "$root" -B "$dir" -G Ninja "$@" && printf '%s' "$*" >"$dir/.verbina-configure-args"
}
