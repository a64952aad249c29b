#include <iostream>

#include "Application.h"

// The one Application object, built before main (and after the standard
// streams, which <iostream> above sets up first): options, signal handlers
// and stream set-up are in place before the first argument is looked at.
static Tervalion::Application application;

int main(int argc, char** argv)
{
    return application.Run(argc, argv);
}
