#include "tests/platform/render/gl_test_main.h"

int main(int argc, char** argv) {
    return eng::testing::RunGlTests(argc, argv);
}
