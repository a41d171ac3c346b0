// krv-demo-workbook: writes the demo plant's shift report workbook into a project folder.
#include <cstdio>
#include <exception>

#include "DemoWorkbook.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: krv-demo-workbook PROJECT_DIR\n");
        return 2;
    }
    try {
        krv::demo::WriteDemoWorkbook(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "krv-demo-workbook: %s\n", e.what());
        return 1;
    }
    return 0;
}
