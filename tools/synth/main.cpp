// mimetrace: turns the sequences of a FASTA file into synthetic chromatograms
// with their PHD and .poly files.
#include <exception>
#include <iostream>
#include <new>

#include "MimetraceApp.h"
#include "TemporaryFiles.h"

int main(int argc, char* argv[])
{
    // An interrupted run or a file size limit leaves no temporary file.
    Tervalion::TemporaryFiles::TidyOnSignals();
    try {
        return Mimetrace::MimetraceApp().Run(argc, argv);
    } catch (const char* message) {
        // The String errors carry their own "ERROR: " text.
        std::cerr << "\n" << message << std::endl;
    } catch (const std::bad_alloc&) {
        std::cerr << "\nERROR: out of memory" << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "\nERROR: " << error.what() << std::endl;
    } catch (...) {
        std::cerr << "\nERROR: unexpected exception" << std::endl;
    }
    return 1;
}
