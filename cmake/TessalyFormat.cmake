# `format` rewrites every C++ file of the project with clang-format; `format-check` only reports.
find_program(CLANG_FORMAT_EXE NAMES clang-format clang-format-14)
if(CLANG_FORMAT_EXE)
  set(_tessaly_format_dirs engine document reader output compare ui app cli packaging tests bench)
  set(_tessaly_format_cmd
      cd ${PROJECT_SOURCE_DIR} && git ls-files -- ${_tessaly_format_dirs}
      | grep -E "\\.(cpp|h)$" | xargs -r ${CLANG_FORMAT_EXE})
  add_custom_target(format COMMAND ${_tessaly_format_cmd} -i VERBATIM)
  add_custom_target(format-check COMMAND ${_tessaly_format_cmd} --dry-run --Werror VERBATIM)
endif()
