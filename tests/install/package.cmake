# Builds the Debian package from the build tree into a fresh folder, as tools/package does.
# cmake -DBUILD_DIR=<build> -DPACKAGE_DIR=<folder> -DCPACK=<cpack> -P package.cmake
file(REMOVE_RECURSE "${PACKAGE_DIR}")
execute_process(
    COMMAND "${CPACK}" -G DEB -B "${PACKAGE_DIR}" --config "${BUILD_DIR}/CPackConfig.cmake"
    WORKING_DIRECTORY "${BUILD_DIR}"
    COMMAND_ERROR_IS_FATAL ANY)
