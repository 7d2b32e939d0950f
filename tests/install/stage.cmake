# Installs the built game into a fresh DESTDIR under the prefix /usr, as a package would lay it out.
# cmake -DBUILD_DIR=<build> -DDESTDIR=<folder> -P stage.cmake
file(REMOVE_RECURSE "${DESTDIR}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${DESTDIR}" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix /usr --strip
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
