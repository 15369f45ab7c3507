# Every target of the project builds with these warnings; as errors with
# QUENDAL_WERROR, which the presets set (cmake --compile-no-warning-as-error
# turns it off again).
function(quendal_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wformat=2 -Wshadow -Wconversion -Wsign-conversion
    -Wold-style-cast -Wnon-virtual-dtor)
  if(QUENDAL_WERROR)
    set_target_properties(${target} PROPERTIES COMPILE_WARNING_AS_ERROR ON)
  endif()
endfunction()
