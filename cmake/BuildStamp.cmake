# Writes the build stamp header: cmake -DOUTPUT=<file> -DTEMPLATE=<file> -P BuildStamp.cmake.
# Run by the build whenever a source of the suite is newer than the header.
string(TIMESTAMP TERVALION_BUILD_STAMP "%Y-%m-%d %H:%M:%S UTC" UTC)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
