// Whole projects made by program: the demo project and large generated ones.
#pragma once

#include <cstdint>
#include <string>

namespace engsim {

// <folder>/Demo.mcp with a plant's screens in <folder>/GraCS.
bool WriteDemoProject(const std::string& folder, std::string* error);

struct GenerateOptions {
    int pictures = 10;
    int objects = 50;
    int properties = 40;
    uint64_t seed = 1;
    double tagFraction = 0.2;  // share of tag links (types 1, 2) at fromCycle
    int32_t fromCycle = 2;
};

// <folder>/Generated.mcp with pictures Picture0001.PDL... in <folder>/GraCS.
bool GenerateProject(const std::string& folder, const GenerateOptions& options, std::string* error);

}  // namespace engsim
