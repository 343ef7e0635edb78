#include "App/QuaymarkApp.hpp"

int main(int argc, char* argv[])
{
    return quaymark::QuaymarkApp::main(argc, argv);
}
