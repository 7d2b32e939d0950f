// The entry point: the application object, its title, the main window and the message loop.
#include "CommandLine.h"
#include "Forms.h"
#include "MainUnit.h"
#include "StdDescriptors.h"

using namespace vcl;

int main(int argc, char* argv[])
{
    OpenStandardDescriptors();
    if (const std::optional<int> exitCode = vusk::ReadCommandLine(argc, argv))
        return *exitCode;
    IgnoreClosedPipes();
    try {
        Application->Initialize();
        Application->SetTitle(" Vusk ");
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const Exception& e) {
        // A failure must not end with the exit code of success.
        Application->ShowException(e);
        return 1;
    } catch (const std::exception& e) {
        Application->ShowUnexpected(e.what());
        return 1;
    } catch (...) {
        Application->ShowUnexpected("an exception of unknown type");
        return 1;
    }
    return Application->ExitCode();
}
