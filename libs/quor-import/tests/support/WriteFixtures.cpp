// Writes the fixture catalogue (good and broken NKS files) into a folder, for shell tests and
// for refreshing the fuzz corpus:  quor_import_write_fixtures <folder>
#include "quor/import/testing/NksFixture.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " <folder>\n";
        return 2;
    }
    try
    {
        for (const auto& file : quor::import::testing::writeFixtures (argv[1]))
            std::cout << file.string() << "\n";
    }
    catch (const std::exception& e)
    {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
