/*
 * Writes made-up projects: a fixed demo with chosen special cases, and one of any size from the
 * given options. Both refuse an existing project file, create the folders, write the pictures with
 * links drawn from one Random, and write the project file last. A run that fails on a picture
 * therefore leaves no project file that would block the next try. SetLink is the common place
 * where type, cycle and tag are made to fit each other.
 */
#include "engsim/tool/generate.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engsim/src/store.h"
#include "engsim/src/text.h"
#include "engsim/tool/files.h"

namespace engsim {
namespace {

// splitmix64: the same sequence on every platform and library.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next()
    {
        // The state just advances by a fixed odd step and so runs through all 64-bit values before
        // repeating; the lines below mix a copy of it.
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // bound must be positive: 0 would divide by zero. The result lies between 0 and bound - 1.
    int Below(int bound) { return static_cast<int>(Next() % static_cast<uint64_t>(bound)); }
    // The top 53 bits fill a double exactly, so the result can be 0 but stays below 1.
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

private:
    uint64_t state_;
};

// The order matters: GenerateProject takes the names by index, and DemoObjects shuffles these
// indexes. The list must stay at least as long as the largest count in DemoObjects, which is 40.
const char* const kPropertyNames[] = {
    "Left",       "Top",          "Width",       "Height",        "Visible",      "Operation",     "Layer",
    "BackColor",  "ForeColor",    "BorderColor", "BorderWidth",   "Flashing",     "FillingIndex",  "Filling",
    "Text",       "FontSize",     "FontName",    "ToolTipText",   "OutputValue",  "InputValue",    "Position",
    "Rotation",   "Transparency", "Background",  "PasswordLevel", "ProcessValue", "LimitHigh",     "LimitLow",
    "AlarmHigh",  "AlarmLow",     "WarningHigh", "WarningLow",    "Format",       "Unit",          "PictureOn",
    "PictureOff", "Toggle",       "Pressed",     "Selected",      "ZoomFactor",   "Authorization", "Assignment"};
constexpr int kPropertyNameCount = sizeof kPropertyNames / sizeof kPropertyNames[0];

// Every update cycle code: 0 to 15 (11 to 15 the user cycles), window and picture cycle.
const int32_t kCycles[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 235, 255};
constexpr int kCycleCount = sizeof kCycles / sizeof kCycles[0];

std::string Padded(int number, int width)
{
    std::string text = std::to_string(number);
    // Longer numbers are not cut: width 3 makes "007" of 7 but leaves 1000 as it is.
    if (text.size() < static_cast<size_t>(width)) text.insert(0, static_cast<size_t>(width) - text.size(), '0');
    return text;
}

int32_t CycleOtherThan(Random& random, int32_t cycle)
{
    int32_t other;
    // Ends because kCycles holds more than one value. The number of draws varies, so a different
    // cycle to avoid can shift all later random values.
    do other = kCycles[random.Below(kCycleCount)];
    while (other == cycle);
    return other;
}

// A link as engineers leave them: tag links, scripts, dynamic dialogs, direct connections.
void SetLink(PropertyData* property, int32_t type, int32_t cycle, std::string tag)
{
    property->linkType = type;
    // Types 0 and 5 carry no cycle, whatever the caller passes; type 3 keeps its cycle but loses
    // the tag in the next line.
    property->updateCycle = type == 0 || type == 5 ? 0 : cycle;
    property->tagName = type == 0 || type == 3 || type == 5 ? std::string() : std::move(tag);
}

// path is relative to the GraCS folder, prefix starts the tag names of the picture's objects, and
// objects may be empty.
struct DemoPicture {
    const char* path;
    const char* prefix;
    std::vector<const char*> objects;
};

std::vector<DemoPicture> DemoPictures()
{
    // Some names hold bytes above 0x7F on purpose of the data, both a single \xE4 and the pair
    // \xC3\x9C. The literal after that pair is split because a hex escape takes every hex digit
    // that follows, and "be" would be swallowed. A path with a subfolder needs that folder made in
    // WriteDemoProject. The pictures share one Random, so a change to one also alters those after
    // it.
    return {
        {"Overview.PDL",
         "OVW",
         {"Title", "Plant_Status", "Boiler_Button", "Turbine_Button", "Feedwater_Button", "CoolingWater_Button",
          "Alarm_Line", "Clock", "Spacer", "Generator_Output", "Grid_Frequency", "Steam_Flow", "Fuel_Flow",
          "Stack_Emission", "Operator_Message", "Logo"}},
        {"Boiler.PDL",
         "BLR",
         {"Title",
          "Pump1",
          "Pump2",
          "Pump3",
          "Pump4",
          "Ventil_\xE4",
          "Valve_FW1",
          "Valve_FW2",
          "Burner1",
          "Burner2",
          "Burner3",
          "Drum",
          "Drum_Level",
          "Steam_Pressure",
          "Steam_Temperature",
          "FlueGas_Temperature",
          "Fan_FD1",
          "Fan_FD2",
          "Fan_ID1",
          "Economizer",
          "Superheater1",
          "Superheater2",
          "Attemperator",
          "O2_Analyzer",
          "Fuel_Valve",
          "Air_Damper",
          "Blowdown_Valve",
          "Safety_Valve",
          "Level_Trend",
          "Pressure_Bar",
          "Start_Button",
          "Stop_Button",
          "Mode_Switch",
          "Setpoint_Input",
          "Alarm_Lamp",
          "Pipe1",
          "Pipe2",
          "Pipe3",
          "Pipe4",
          "Pipe5"}},
        {"Turbine.PDL", "TRB", {"Title",        "Speed_Controller", "Rotor",         "Bearing1",      "Bearing2",
                                "Bearing3",     "Bearing4",         "Lube_Oil_Pump", "Lube_Oil_Tank", "Governor_Valve",
                                "Stop_Valve",   "Extraction1",      "Extraction2",   "Condenser",     "Vacuum_Pump",
                                "Generator",    "Exciter",          "Breaker",       "Vibration1",    "Vibration2",
                                "Turning_Gear", "Gland_Steam",      "Speed_Trend",   "Load_Setpoint", "Trip_Button",
                                "Reset_Button", "Status_Text",      "Pipe1",         "Pipe2",         "Pipe3"}},
        {"Feedwater.PDL",
         "FW",
         {"Title",
          "Pumpe_\xC3\x9C"
          "berwachung",
          "Feed_Pump1",
          "Feed_Pump2",
          "Deaerator",
          "Deaerator_Level",
          "Preheater1",
          "Preheater2",
          "Valve1",
          "Valve2",
          "Valve3",
          "Flow_Meter",
          "Conductivity",
          "pH_Meter",
          "Dosing_Pump",
          "Tank",
          "Tank_Level",
          "Pipe1",
          "Pipe2",
          "Pipe3",
          "Pipe4",
          "Mode_Text",
          "Start_Button",
          "Stop_Button"}},
        {"CoolingWater.PDL",
         "CW",
         {"Title",
          "Cooling_Tower1",
          "Cooling_Tower2",
          "CW_Pump1",
          "CW_Pump2",
          "CW_Pump3",
          "Basin_Level",
          "Inlet_Temperature",
          "Outlet_Temperature",
          "Fan1",
          "Fan2",
          "Fan3",
          "Fan4",
          "Valve1",
          "Valve2",
          "Makeup_Valve",
          "Pipe1",
          "Pipe2",
          "Pipe3",
          "Pipe4"}},
        {"Alarms.PDL",
         "ALM",
         {"Title", "AlarmControl", "Acknowledge_Button", "Horn_Button", "Filter_Combo", "Page_Up", "Page_Down",
          "Counter_Text", "Print_Button", "Status_Bar"}},
        {"Trends.pdl",
         "TRD",
         {"Title", "TrendControl1", "TrendControl2", "TrendControl3", "Ruler", "Time_Axis", "Value_Axis1",
          "Value_Axis2", "Zoom_In", "Zoom_Out", "Start_Stop", "Export_Button"}},
        {"Template.PDL", "TPL", {}},
        {"Archive/Boiler_2019.PDL",
         "ARC",
         {"Title", "Pump1", "Pump2", "Drum", "Drum_Level", "Steam_Pressure", "Burner1", "Fan1", "Valve1", "Pipe1"}},
    };
}

// A tag name of 255 characters, the longest a link can hold.
std::string LongTagName()
{
    std::string tag = "TRB_Speed_Controller_OutputValue";
    // The start has 32 characters and each segment adds 10: 22 segments reach 252, the 23rd
    // reaches 262, and the resize cuts that to 255.
    for (int segment = 1; tag.size() < 255; ++segment) tag += "/Segment" + Padded(segment, 2);
    tag.resize(255);
    return tag;
}

// Builds a picture's objects in the order of its list. Certain object names get fixed treatment so
// that cases that chance might miss are there; the rest is drawn.
std::vector<ObjectData> DemoObjects(const DemoPicture& picture, Random& random)
{
    std::vector<ObjectData> objects;
    for (const char* name : picture.objects) {
        ObjectData object{name, {}};
        std::string objectName = name;
        if (objectName == "Spacer") {  // an object without properties
            objects.push_back(std::move(object));
            continue;
        }
        // Properties in a shuffled order: stored order is not alphabetical.
        std::vector<std::size_t> order(kPropertyNameCount);
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Swaps each place, from the last down, with a random one at or before it. The order stays
        // a permutation, so no property name occurs twice in an object.
        for (std::size_t i = order.size() - 1; i > 0; --i)
            std::swap(order[i], order[static_cast<std::size_t>(random.Below(static_cast<int>(i) + 1))]);
        // Plant_Status gets 18 + 4 = 22 properties, the others 10 to 40. Both stay within the 42
        // names that order can index.
        int count = objectName == "Plant_Status" ? kCycleCount + 4 : 10 + random.Below(31);
        for (int i = 0; i < count; ++i) {
            PropertyData property;
            property.name = kPropertyNames[order[static_cast<std::size_t>(i)]];
            std::string tag = std::string(picture.prefix) + "_" + objectName + "_" + property.name;
            if (objectName == "Plant_Status" && i < kCycleCount) {
                // The types alternate between 1 and 2, as SetLink keeps the cycle for both; a type
                // 0 or 5 would lose it.
                SetLink(&property, 1 + i % 2, kCycles[i], tag);  // every cycle once
            } else if (objectName == "Pump1" && i < 7) {
                // i runs from 0 to 6 as the type; the count of at least 10 makes sure that all
                // seven are reached.
                SetLink(&property, i, kCycles[random.Below(kCycleCount)], tag);  // every link type once
            } else {
                // Of 100 rolls, 0 to 39 give type 1 and 40 to 49 type 2, both with cycle 2; 50 to
                // 69 give no link, and the remaining 30 a random type from 1 to 6 with a random
                // cycle.
                int roll = random.Below(100);
                if (roll < 40)
                    SetLink(&property, 1, 2, tag);
                else if (roll < 50)
                    SetLink(&property, 2, 2, std::string("@") + tag);
                else if (roll < 70)
                    SetLink(&property, 0, 0, "");
                else
                    SetLink(&property, 1 + random.Below(6), kCycles[random.Below(kCycleCount)], tag);
            }
            if (property.name == "Text" || property.name == "ToolTipText") property.value = objectName;
            object.properties.push_back(std::move(property));
        }
        if (objectName == "Speed_Controller") {
            // Replaces the link of whichever property the shuffle put first; its name stays. There
            // is one, as the count is at least 10.
            PropertyData& first = object.properties.front();
            SetLink(&first, 1, 2, LongTagName());
        }
        objects.push_back(std::move(object));
    }
    return objects;
}

// Asked before anything is created, so that a refused run leaves the folder untouched.
bool CheckNewProject(const std::string& projectFile, std::string* error)
{
    if (!Exists(projectFile)) return true;
    if (error) *error = Quoted(projectFile) + " exists already";
    return false;
}

}  // namespace

bool WriteDemoProject(const std::string& folder, std::string* error)
{
    std::string projectFile = folder + "/Demo.mcp";
    // Archive is needed by a picture path in DemoPictures. Old.PDL is a folder that bears a
    // picture's extension, so whoever lists pictures by name meets one that is no file.
    if (!CheckNewProject(projectFile, error) || !MakeFolders(folder + "/GraCS/Archive", error) ||
        !MakeFolders(folder + "/GraCS/Old.PDL", error))
        return false;
    Random random(2024);
    for (const DemoPicture& picture : DemoPictures()) {
        Failure failure;
        if (!WritePicture(folder + "/GraCS/" + picture.path, DemoObjects(picture, random), &failure)) {
            if (error) *error = "picture " + Quoted(picture.path) + ": " + failure.cause;
            return false;
        }
    }
    return WriteNewFile(projectFile, "engsim project\n", error);
}

bool GenerateProject(const std::string& folder, const GenerateOptions& options, std::string* error)
{
    // The negated comparison also rejects a NaN, for which every ordered comparison is false.
    if (options.pictures < 0 || options.objects < 0 || options.properties < 0 || !(options.tagFraction >= 0) ||
        options.tagFraction > 1) {
        if (error) *error = "counts must not be negative and the tag fraction must lie between 0 and 1";
        return false;
    }
    std::string projectFile = folder + "/Generated.mcp";
    if (!CheckNewProject(projectFile, error) || !MakeFolders(folder + "/GraCS", error)) return false;
    Random random(options.seed);
    // At least four digits, more if the count needs them: 12000 pictures start with Picture00001,
    // so the names sort by number.
    int width = std::max<int>(4, static_cast<int>(std::to_string(options.pictures).size()));
    for (int p = 1; p <= options.pictures; ++p) {
        std::string picture = "Picture" + Padded(p, width);
        Failure failure;
        auto writer = PictureWriter::Create(folder + "/GraCS/" + picture + ".PDL", &failure);
        // Without a writer ok is false, which skips the loops and, in the test after them, the
        // call to Finish.
        bool ok = writer != nullptr;
        for (int o = 1; ok && o <= options.objects; ++o) {
            std::string object = "Object" + Padded(o, 3);
            ok = writer->AddObject(object, &failure);
            for (int k = 0; ok && k < options.properties; ++k) {
                PropertyData property;
                // Past the 42 listed names the number goes on from the position: k = 42 gives
                // "Property43".
                property.name = k < kPropertyNameCount ? kPropertyNames[k] : "Property" + std::to_string(k + 1);
                std::string tag = "P";
                // Gives tags such as P0001_Object001_Left, different for each property of the
                // project.
                tag.append(Padded(p, width)).append("_").append(object).append("_").append(property.name);
                // Unit stays below 1, so a fraction of 1 takes every property and 0 takes none.
                if (random.Unit() < options.tagFraction) {
                    SetLink(&property, 1 + random.Below(2), options.fromCycle, std::move(tag));
                } else {
                    int type = random.Below(7);
                    // Links of type 1 or 2 made here have another cycle than fromCycle, so those
                    // that carry fromCycle all come from the branch above. Types 0 and 5 end up
                    // with cycle 0 in SetLink.
                    SetLink(&property, type, CycleOtherThan(random, options.fromCycle), std::move(tag));
                }
                ok = writer->AddProperty(property, &failure);
            }
        }
        // Finish runs only after every object and property was accepted; failure holds the cause
        // of whichever step failed.
        if (!ok || !writer->Finish(&failure)) {
            if (error) *error = "picture " + Quoted(picture) + ": " + failure.cause;
            return false;
        }
    }
    return WriteNewFile(projectFile, "engsim project\n", error);
}

}  // namespace engsim
