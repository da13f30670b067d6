# What `cmake --install` puts in place, the package too: the program and the data tool in bin/,
# the shipped data files and their version in share/verbina (where both look for them from bin/),
# the manual pages, the bash completion of verbina-data and the documents.
install(TARGETS verbina verbina-data RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${verbina_data_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/verbina)

# The manual pages and the change log are installed compressed, as Debian wants them; man and
# zless read them so on any system.
find_program(VERBINA_GZIP gzip REQUIRED)
set(verbina_compressed_dir ${CMAKE_CURRENT_BINARY_DIR}/compressed)
set(verbina_compressed)
foreach(source docs/man/verbina.1 docs/man/verbina-data.1 packaging/changelog)
  get_filename_component(name ${source} NAME)
  set(output ${verbina_compressed_dir}/${name}.gz)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${verbina_compressed_dir}/${name}
    COMMAND ${VERBINA_GZIP} -9nf ${verbina_compressed_dir}/${name}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  list(APPEND verbina_compressed ${output})
endforeach()
add_custom_target(verbina_compressed_docs ALL DEPENDS ${verbina_compressed})

install(FILES ${verbina_compressed_dir}/verbina.1.gz ${verbina_compressed_dir}/verbina-data.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/verbina-data.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME verbina-data)
install(FILES README.md packaging/copyright ${verbina_compressed_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
