#include "App/Permissions/PermissionSelfProbeEntry.hpp"
#include "App/QuaymarkApp.hpp"

int main(int argc, char* argv[])
{
    // A copy started to read a permission answers and ends here, before anything else starts.
    quaymark::PermissionSelfProbeEntry::answerIfRequested(argc, argv);
    return quaymark::QuaymarkApp::main(argc, argv);
}
