# brennick_bindgen(<target>
#   DESCRIPTIONS <library>      the game module's description library
#   ENTRY <function>            const Net::Module& fn(): registers the module
#   ENTRY_HEADER <header>       declares ENTRY, as written in an #include
#   NAMESPACE <name>            the C++ namespace of the binds, inside Binding
#   [INCLUDES <header>...]      headers that declare the types
#   [TYPES <full name>...] [MODULES <module>...]
#   [SOURCES <file>...])        the module's own sources that use the binds
#
# Builds the generator <target>_bindgen (tools/bindgen linked with the
# description library), runs it at build time whenever the descriptions
# change (under CMAKE_CROSSCOMPILING_EMULATOR when cross-compiling) into
# <build dir>/<target>_binds/, and compiles the output with SOURCES into
# the static library <target>, whose users include "BindingType.h". The
# description library never depends on its binds.
#
# brennick_bindgen_generator(<target> ...) takes the same arguments but
# builds only the generator and the command (OUTPUT <target>_binds/
# BindingType.h), without the library.
function(brennick_bindgen target)
  brennick_bindgen_generator(${target} ${ARGN})
  cmake_parse_arguments(ARG "" "DESCRIPTIONS" "SOURCES" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_binds)
  add_library(${target} STATIC ${ARG_SOURCES} ${out}/BindingType.h)
  target_include_directories(${target} PUBLIC ${out})
  target_link_libraries(${target} PUBLIC ${ARG_DESCRIPTIONS} brennick_serialize brennick_options)
endfunction()

function(brennick_bindgen_generator target)
  cmake_parse_arguments(ARG "" "DESCRIPTIONS;ENTRY;ENTRY_HEADER;NAMESPACE"
                        "INCLUDES;TYPES;MODULES;SOURCES" ${ARGN})
  foreach(required DESCRIPTIONS ENTRY ENTRY_HEADER NAMESPACE)
    if(NOT ARG_${required})
      message(FATAL_ERROR "brennick_bindgen(${target}): ${required} is required")
    endif()
  endforeach()
  set(gen ${target}_bindgen)
  add_executable(${gen} ${BRENNICK_ROOT}/tools/bindgen/main.cc)
  target_link_libraries(${gen} PRIVATE ${ARG_DESCRIPTIONS} brennick_serialize brennick_options)
  target_compile_definitions(${gen} PRIVATE
    BRENNICK_BINDGEN_ENTRY=${ARG_ENTRY} BRENNICK_BINDGEN_HEADER="${ARG_ENTRY_HEADER}")

  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_binds)
  set(args --out ${out} --namespace ${ARG_NAMESPACE})
  foreach(h ${ARG_INCLUDES})
    list(APPEND args --include ${h})
  endforeach()
  foreach(t ${ARG_TYPES})
    list(APPEND args --type ${t})
  endforeach()
  foreach(m ${ARG_MODULES})
    list(APPEND args --module ${m})
  endforeach()
  # The table is written last, so it stands for the whole file set.
  add_custom_command(
    OUTPUT ${out}/BindingType.h
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${out}
    COMMAND ${gen} ${args}
    DEPENDS ${gen}
    COMMENT "Generating the binds of ${target}"
    VERBATIM)
endfunction()
