// The entry point: the application object, its title, the main window and the message loop.
#include "CommandLine.h"
#include "Forms.h"
#include "MainUnit.h"

using namespace vcl;

int main(int argc, char* argv[])
{
    if (const std::optional<int> exitCode = vusk::ReadCommandLine(argc, argv))
        return *exitCode;
    try {
        Application->Initialize();
        Application->SetTitle(" Vusk ");
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const Exception& e) {
        // A failure must not end with the exit code of success.
        Application->ShowException(e);
        return 1;
    }
    return 0;
}
