// krv-demo-project: writes the demo plant's screens and side menu into a project folder.
#include <cstdio>
#include <exception>

#include "DemoProject.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: krv-demo-project PROJECT_DIR\n");
        return 2;
    }
    try {
        krv::demo::WriteDemoProject(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "krv-demo-project: %s\n", e.what());
        return 1;
    }
    return 0;
}
