# Updates a copy of each catalogue from the sources (lupdate), so that a text
# added to the program but not yet to the catalogues counts as missing, then
# compiles the copy (lrelease) and fails on every text without a finished
# translation.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures "")
foreach(catalogue IN LISTS CATALOGUES)
  get_filename_component(name ${catalogue} NAME)
  set(copy ${WORK}/${name})
  file(COPY_FILE ${catalogue} ${copy})
  execute_process(COMMAND ${LUPDATE} -locations none -no-obsolete ${SOURCES} -ts ${copy}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "lupdate failed on ${name}:\n${out}")
  endif()
  execute_process(COMMAND ${LRELEASE} ${copy} -qm ${WORK}/${name}.qm
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "lrelease failed on ${name}:\n${out}")
  endif()
  message(STATUS "${name}: ${out}")
  if(NOT out MATCHES "Generated [0-9]+ translation\\(s\\) \\([0-9]+ finished and 0 unfinished\\)")
    string(APPEND failures "${name} has unfinished texts\n")
  endif()
  if(out MATCHES "untranslated")
    string(APPEND failures "${name} has untranslated texts\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}Run lupdate as docs/DEVELOPING.md says and translate what it added.")
endif()
