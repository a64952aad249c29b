// The converter's entry: runs the start-up and turns whatever escapes it into
// a message and exit status 1.
#include <exception>
#include <iostream>

#include "ConverterApp.h"

int main(int argc, char* argv[])
{
    Corvane::ConverterApp app;
    try {
        return app.Run(argc, argv);
    } catch (int) {
        // The message was printed where the integer was thrown.
    } catch (const std::exception& error) {
        std::cerr << "ERROR: " << error.what() << "\n";
    } catch (...) {
        std::cerr << "\n Unexpected exception thrown.\n";
    }
    std::cerr << "\n\nCORVANE is terminating.\n\n";
    return 1;
}
