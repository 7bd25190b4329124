# Each library sees only its own headers and those of the libraries it links, so an include that
# points up a layer fails to build instead of building by accident.
#
# Headers are written relative to src/ ("engine/mbm.h", "ui/dialogs/form_port.h"). Putting src/ on
# the include path would show every folder to every library; so each library gets an include root
# of its own in the build tree that holds one entry, a symbolic link to its folder:
#
#   build/include/engine/engine          -> src/engine
#   build/include/ui_dialogs/ui/dialogs  -> src/ui/dialogs
#
# The root is a PUBLIC include directory of the library, so it reaches exactly the targets that
# link the library, directly or through a layer above. A link of the folder (not copies of the
# headers) needs no list of headers, picks up a new header without a new configure step, and lets
# the compiler's dependency files name paths that follow the real files' times.

# veltrapax_layer_headers(TARGET FOLDER): TARGET exposes the headers of the current source folder
# as "FOLDER/name.h" (FOLDER as it is written in includes, e.g. "engine" or "ui/widgets").
function(veltrapax_layer_headers target folder)
  string(REPLACE "/" "_" root_name "${folder}")
  set(root ${PROJECT_BINARY_DIR}/include/${root_name})
  set(link ${root}/${folder})
  get_filename_component(link_parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  # Replaced on every configure step, so a moved source tree never leaves a stale link behind.
  file(REMOVE ${link})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${link} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
