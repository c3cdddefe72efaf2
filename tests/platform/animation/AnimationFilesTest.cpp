/*
 * Checks how clip and controller files are read: what a good file turns into and what error a
 * faulty one gives. Each test writes JSON into the fixture's temporary assets folder, loads it by
 * its relative path and inspects the result; no scene object takes part. The two kinds of file
 * fail differently: a bad clip yields no clip and an error string, while a bad controller yields
 * an empty, invalid controller and one log line. Both tables of faults share one case struct, and
 * the messages number entries from 1.
 */
#include "AnimationTestSupport.h"

#include "animation/AnimationClip.h"

namespace {

using engine::AnimatorController;

// The markers are listed out of time order (0.4, 0.1, 0.45), the colour has no alpha, and the keys
// of the active curve name no interpolation. The test below depends on each of these.
constexpr const char* kPopClip = R"({"length": 0.5, "loop": true,
  "curves": [{"path": "", "property": "scale", "keys": [
                {"time": 0, "value": [0, 0, 0], "interpolation": "smooth"}, {"time": 0.5, "value": [1, 1, 1]}]},
             {"path": "Icon", "property": "color", "keys": [{"time": 0, "value": [1, 0, 0]}]},
             {"path": "Icon/Glow", "property": "active", "keys": [{"time": 0, "value": false}, {"time": 0.25, "value": true}]}],
  "markers": [{"time": 0.4, "operation": "Late"}, {"time": 0.1, "operation": "Early", "argument": 3},
              {"time": 0.45, "operation": "Named", "argument": "open"}]})";

TEST_F(AnimationTest, ClipFileReadsCurvesKeysAndMarkersInTimeOrder) {
  Write("animations/Pop.clip.json", kPopClip);
  std::string error;
  auto clip = engine::AssetDatabase::Load<engine::AnimationClip>("animations/Pop.clip.json", error);
  // Stops the test on failure, since everything below dereferences the clip.
  ASSERT_TRUE(clip) << error;
  EXPECT_FLOAT_EQ(clip->length(), 0.5f);
  EXPECT_TRUE(clip->loop());
  ASSERT_EQ(clip->curves().size(), 3u);
  // A curve holds one channel per number of its property: three for a scale, four for a colour,
  // even when the file gives only three colour numbers.
  EXPECT_EQ(clip->curves()[0].channels.size(), 3u);
  EXPECT_EQ(clip->curves()[0].channels[0].keys()[0].interpolation, engine::Interpolation::Smooth);
  ASSERT_EQ(clip->curves()[1].channels.size(), 4u);
  EXPECT_FLOAT_EQ(clip->curves()[1].channels[3].Evaluate(0), 1.0f) << "a colour without alpha is opaque";
  EXPECT_EQ(clip->curves()[2].path, "Icon/Glow");
  // The key names no interpolation. A flag cannot blend, so it is read as constant; asking for
  // another kind is an error, as ActiveThatBlends shows.
  EXPECT_EQ(clip->curves()[2].channels[0].keys()[1].interpolation, engine::Interpolation::Constant);
  ASSERT_EQ(clip->markers().size(), 3u);
  EXPECT_EQ(clip->markers()[0].operation, "Early");
  // A marker's argument lands in one of two optionals by its JSON type: the number 3 in argument,
  // the string "open" in textArgument. Late has no argument, so both stay empty there.
  EXPECT_EQ(clip->markers()[0].argument, 3);
  EXPECT_EQ(clip->markers()[1].operation, "Late");
  EXPECT_FALSE(clip->markers()[1].argument.has_value());
  EXPECT_FALSE(clip->markers()[1].textArgument.has_value());
  EXPECT_EQ(clip->markers()[2].textArgument, "open");
  EXPECT_FALSE(clip->markers()[2].argument.has_value());
  // Loaded once and shared: markers added at run time reach every user of the clip.
  auto again = engine::AssetDatabase::Load<engine::AnimationClip>("animations/Pop.clip.json", error);
  // Compares the pointers, not the contents: the second load must hand out the very same clip.
  EXPECT_EQ(again, clip);
}

// Without a 'length' the clip ends at its latest key or marker: the last key lies at 0.3 and the
// marker at 0.7, so the length is 0.7. The file also leaves out 'loop', which then reads as false,
// and the curve its 'path'.
TEST_F(AnimationTest, ClipLengthDefaultsToItsLastKeyOrMarker) {
  Write("a.clip.json", R"({"curves": [{"property": "opacity", "keys": [{"time": 0, "value": 1}, {"time": 0.3, "value": 0}]}],
                          "markers": [{"time": 0.7, "operation": "Done"}]})");
  std::string error;
  auto clip = engine::AssetDatabase::Load<engine::AnimationClip>("a.clip.json", error);
  ASSERT_TRUE(clip) << error;
  EXPECT_FLOAT_EQ(clip->length(), 0.7f);
  EXPECT_FALSE(clip->loop());
}

// One faulty file and the error it must give, for clips and controllers alike. It holds plain
// pointers, so the texts must outlive the test run: string literals, or strings at namespace
// scope.
struct BadFile {
  const char* name;
  const char* text;
  const char* expected;  // the one error line, after the file name
};
// gtest finds this overload through the type's namespace when it prints a parameter. Without it
// the output would be a dump of the struct's bytes, pointer values included.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }


// AnimationTest already derives from ::testing::Test, so only the parameter interface is added
// here; TestWithParam would bring in a second Test base.
class BadClips : public AnimationTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadClips, AreRefusedNamingFileAndEntry) {
  Write("bad.clip.json", GetParam().text);
  std::string error;
  auto clip = engine::AssetDatabase::Load<engine::AnimationClip>("bad.clip.json", error);
  // An EXPECT rather than an ASSERT, so the error text is still compared and shown when this check
  // fails.
  EXPECT_FALSE(clip);
  EXPECT_EQ(error, std::string("bad.clip.json: ") + GetParam().expected);
}

// Each text holds a single fault, and the message leads to it from the outside in: curve, key,
// field. In KeysOutOfOrder the second key (0.5 after 1) is the one blamed, hence "key 2".
// NumberBeyondFloat uses 1e300, which a double can hold but a float, ending near 3.4e38, cannot.
// Misspelt keys such as 'lenght' are the input under test; spelling them correctly would remove
// the fault.
INSTANTIATE_TEST_SUITE_P(
    Files, BadClips,
    ::testing::Values(
        BadFile{"NotJson", "{\"curves\": [", "not valid JSON"},
        BadFile{"UnknownTopKey", R"({"lenght": 1})", "unknown key 'lenght'"},
        BadFile{"NegativeLength", R"({"length": -1})", "'length' must not be negative"},
        BadFile{"LoopNotBoolean", R"({"loop": 1})", "'loop': expected a boolean"},
        BadFile{"UnknownProperty", R"({"curves": [{"property": "size", "keys": [{"time": 0, "value": 1}]}]})",
                "curve 1: unknown property 'size' (expected position, euler, rotation, scale, active, color or opacity)"},
        BadFile{"NoKeys", R"({"curves": [{"property": "opacity", "keys": []}]})",
                "curve 1: 'keys': a curve needs at least one key"},
        BadFile{"KeysOutOfOrder",
                R"({"curves": [{"property": "opacity", "keys": [{"time": 1, "value": 1}, {"time": 0.5, "value": 0}]}]})",
                "curve 1: key 2: 'time' must not be earlier than the key before"},
        BadFile{"VectorOfWrongSize", R"({"curves": [{"property": "scale", "keys": [{"time": 0, "value": [1, 1]}]}]})",
                "curve 1: key 1: 'value': expected 3 numbers"},
        BadFile{"ValueOfWrongType", R"({"curves": [{"property": "position", "keys": [{"time": 0, "value": [0, "1", 0]}]}]})",
                "curve 1: key 1: 'value': expected a number"},
        BadFile{"ActiveThatBlends",
                R"({"curves": [{"property": "active", "keys": [{"time": 0, "value": true, "interpolation": "linear"}]}]})",
                "curve 1: key 1: 'interpolation': the active flag only holds (\"constant\")"},
        BadFile{"UnknownInterpolation",
                R"({"curves": [{"property": "opacity", "keys": [{"time": 0, "value": 1, "interpolation": "ease"}]}]})",
                "curve 1: key 1: 'interpolation': expected \"linear\", \"constant\" or \"smooth\", not 'ease'"},
        BadFile{"NumberBeyondFloat", R"({"curves": [{"property": "opacity", "keys": [{"time": 1e300, "value": 1}]}]})",
                "curve 1: key 1: 'time': number out of range"},
        BadFile{"MarkerWithoutOperation", R"({"markers": [{"time": 0}]})", "marker 1: missing 'operation'"},
        BadFile{"MarkerBeyondLength", R"({"length": 1, "markers": [{"time": 2, "operation": "X"}]})",
                "marker 1: 'time' lies beyond the clip's length"},
        BadFile{"MarkerArgumentNotInteger", R"({"markers": [{"time": 0, "operation": "X", "argument": 1.5}]})",
                "marker 1: 'argument': expected an integer"}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets nearly every optional entry to something other than its default, so that a reader which
// skipped one would be noticed. Layer Base names its second state as default, while Overlay names
// none and falls back to its first.
constexpr const char* kGoodController = R"({
  "parameters": [{"name": "go", "type": "trigger"}, {"name": "on", "type": "bool", "default": true},
                 {"name": "count", "type": "int", "default": 2}, {"name": "level", "type": "float", "default": 0.5}],
  "layers": [{"name": "Base", "defaultState": "B", "states": [
      {"name": "A", "clip": "a.clip.json", "speed": 2, "transitions": [
         {"to": "B", "conditions": [{"parameter": "go", "mode": "If"}, {"parameter": "count", "mode": "Equals", "threshold": 3}],
          "exitTime": 0.5, "duration": 0.25, "offset": 0.1, "interruption": "destination"}]},
      {"name": "B", "behaviours": [{"type": "Anything", "delay": 2}]}],
    "anyState": [{"to": "A", "conditions": [{"parameter": "level", "mode": "Greater", "threshold": 1}],
                  "canTransitionToSelf": false}]},
   {"name": "Overlay", "weight": 0.5, "states": [{"name": "Idle"}]}]})";

TEST_F(AnimationTest, ControllerFileReadsParametersLayersStatesAndTransitions) {
  Write("a.clip.json", R"({"length": 2})");
  // The controller refers to a.clip.json by name and loads it along with itself, so the clip has
  // to be on disk before the load below.
  Write("c.controller.json", kGoodController);
  auto c = Controller("c.controller.json");
  // Checks the pointer before asking valid(), and prints the controller's own error if it loaded
  // but was refused.
  ASSERT_TRUE(c && c->valid()) << (c ? c->error() : "");
  ASSERT_EQ(c->parameters().size(), 4u);
  EXPECT_TRUE(c->parameters()[1].defaultBool);
  EXPECT_EQ(c->parameters()[2].defaultInt, 2);
  EXPECT_FLOAT_EQ(c->parameters()[3].defaultFloat, 0.5f);
  ASSERT_EQ(c->layers().size(), 2u);
  const auto& base = c->layers()[0];
  // State names are resolved to indices into the layer's state list at load time: "B" is the
  // second state, so 1. The destination of a transition is stored the same way.
  EXPECT_EQ(base.defaultState, 1);
  // The full path is the layer's name, a dot and the state's name. It tells apart states that
  // share a name on different layers.
  EXPECT_EQ(base.states[0].fullPath, "Base.A");
  ASSERT_TRUE(base.states[0].clip);
  EXPECT_FLOAT_EQ(base.states[0].clip->length(), 2.0f);
  EXPECT_FLOAT_EQ(base.states[0].speed, 2.0f);
  const auto& t = base.states[0].transitions.at(0);
  EXPECT_EQ(t.destination, 1);
  ASSERT_EQ(t.conditions.size(), 2u);
  EXPECT_EQ(t.conditions[1].mode, engine::ConditionMode::Equals);
  // Set because the file gives an 'exitTime'; the flag lets a transition without one be told from
  // a transition whose exit time is 0.
  EXPECT_TRUE(t.hasExitTime);
  EXPECT_FLOAT_EQ(t.exitTime, 0.5f);
  EXPECT_FLOAT_EQ(t.duration, 0.25f);
  EXPECT_FLOAT_EQ(t.offset, 0.1f);
  EXPECT_EQ(t.interruption, engine::TransitionInterruption::Destination);
  ASSERT_EQ(base.states[1].behaviours.size(), 1u);
  EXPECT_EQ(base.states[1].behaviours[0].type, "Anything");
  // Everything in the entry except 'type' is kept as raw JSON. Loading the file does not check the
  // type's name or its fields; that happens when an animator sets the behaviours up, where an
  // unknown type makes the animator inert.
  EXPECT_EQ(base.states[1].behaviours[0].fields, nlohmann::json({{"delay", 2}}));
  ASSERT_EQ(base.anyState.size(), 1u);
  EXPECT_FALSE(base.anyState[0].canTransitionToSelf);
  EXPECT_FLOAT_EQ(c->layers()[1].weight, 0.5f);
  EXPECT_EQ(c->layers()[1].defaultState, 0) << "the first state when none is named";
  EXPECT_EQ(Errors(), 0u);
}

class BadControllers : public AnimationTest, public ::testing::WithParamInterface<BadFile> {};

// A faulty file still loads as an inert controller, so the scene holding it comes up; the fault is
// one error line, written once however many animators use the file.
TEST_P(BadControllers, AreOneErrorLineNamingFileAndEntry) {
  Write("a.clip.json", R"({"length": 1})");
  // Used by the FaultyClipFile case: a clip with an unknown key, referred to by an otherwise good
  // controller.
  Write("broken.clip.json", R"({"curvs": []})");
  Write("bad.controller.json", GetParam().text);
  auto c = Controller("bad.controller.json");
  ASSERT_TRUE(c);
  EXPECT_FALSE(c->valid());
  const std::string expected = std::string("bad.controller.json: ") + GetParam().expected;
  // Only the start of the message is compared, because MissingClipFile leaves open what follows
  // the file name. An error shorter than expected does not throw here, since substr starts at 0;
  // it merely compares unequal.
  EXPECT_EQ(c->error().substr(0, expected.size()), expected);
  // Nothing read before the fault may remain. In UnknownParameterInCondition, for example,
  // parameter 'go' is read without trouble before the transition fails, and must still be gone.
  EXPECT_TRUE(c->parameters().empty() && c->layers().empty());
  Controller("bad.controller.json");
  // The whole log is compared, so a second line from the repeated load, or any other captured
  // line, fails the test.
  EXPECT_EQ(log_.Texts(), std::vector<std::string>{c->error()});
}

// This string and those below live at namespace scope because the table keeps only their c_str()
// pointers, which must stay valid until the tests have run.
const std::string kUnknownTopKey = R"({"params": [], "layers": [{"name": "Base", "states": [{"name": "A"}]}]})";

// Builds a controller with the single layer "Base". The parameters and states are list contents
// without their brackets. The extra text goes straight after the layer's name, so it must bring
// its own leading comma, as in `, "defaultState": "Z"`.
std::string WithLayers(const std::string& parameters, const std::string& states, const std::string& extra = "") {
  return "{\"parameters\": [" + parameters + "], \"layers\": [{\"name\": \"Base\"" + extra + ", \"states\": [" + states + "]}]}";
}

// The first transition is valid and the second asks for 'og' where only 'go' is declared, so the
// message has to say "transition 2" to point at the right entry.
const std::string kUnknownParameter = WithLayers(
    R"({"name": "go", "type": "trigger"})",
    R"({"name": "A", "transitions": [{"to": "A"}, {"to": "A", "conditions": [{"parameter": "og", "mode": "If"}]}]})");
const std::string kUnknownState = WithLayers("", R"({"name": "A", "transitions": [{"to": "Nowhere"}]})");
const std::string kModeMismatch = WithLayers(
    R"({"name": "level", "type": "float"})",
    R"({"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "level", "mode": "If"}]}]})");
// Exact comparison is refused for floats; Equals is meant for ints, while floats can use Greater
// and Less.
const std::string kEqualsOnFloat = WithLayers(
    R"({"name": "level", "type": "float"})",
    R"({"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "level", "mode": "Equals", "threshold": 1}]}]})");
const std::string kMissingThreshold = WithLayers(
    R"({"name": "n", "type": "int"})",
    R"({"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "n", "mode": "Greater"}]}]})");
// 1e30 still fits a float, so reading the number succeeds and only the check against the int range
// (up to 2147483647 for 32 bits) can refuse it.
const std::string kThresholdBeyondInt = WithLayers(
    R"({"name": "n", "type": "int"})",
    R"({"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "n", "mode": "Equals", "threshold": 1e30}]}]})");
const std::string kDuplicateState = WithLayers("", R"({"name": "A"}, {"name": "A"})");
const std::string kUnknownDefault = WithLayers("", R"({"name": "A"})", R"(, "defaultState": "Z")");
const std::string kMissingClip = WithLayers("", R"({"name": "A", "clip": "gone.clip.json"})");
// The clip's own error is nested in the controller's, so the clip file is named twice: once as the
// state's reference and once as the start of the clip's message.
const std::string kBadClipInside = WithLayers("", R"({"name": "A", "clip": "broken.clip.json"})");
const std::string kWrongSpeedType = WithLayers("", R"({"name": "A", "speed": "fast"})");
const std::string kNegativeDuration = WithLayers("", R"({"name": "A", "transitions": [{"to": "A", "duration": -1}]})");
// The flag belongs to transitions in the 'anyState' list. In a state's own list it counts as an
// unknown key, although the transition here does lead back to its own state.
const std::string kSelfFlagOutsideAnyState =
    WithLayers("", R"({"name": "A", "transitions": [{"to": "A", "canTransitionToSelf": false}]})");
const std::string kBadInterruption =
    WithLayers("", R"({"name": "A", "transitions": [{"to": "A", "interruption": "always"}]})");
const std::string kBehaviourWithoutType = WithLayers("", R"({"name": "A", "behaviours": [{"delay": 1}]})");

// Four parameter cases come with an empty 'layers' list, which is a fault of its own. That the
// parameter is blamed shows that parameters are checked before layers, and reversing that order
// would change these messages. MissingClipFile ends in a colon and a space because the reason
// after it is left open.
INSTANTIATE_TEST_SUITE_P(
    Files, BadControllers,
    ::testing::Values(
        BadFile{"NotJson", "{\"layers\": [}", "not valid JSON"},
        BadFile{"NoLayers", R"({"parameters": []})", "missing 'layers'"},
        BadFile{"EmptyLayers", R"({"layers": []})", "'layers': a controller needs at least one layer"},
        BadFile{"UnknownTopKey", kUnknownTopKey.c_str(), "unknown key 'params'"},
        BadFile{"UnknownParameterType", R"({"parameters": [{"name": "x", "type": "string"}], "layers": []})",
                "parameter 'x': 'type': expected trigger, bool, int or float, not 'string'"},
        BadFile{"DefaultOfWrongType", R"({"parameters": [{"name": "x", "type": "bool", "default": 1}], "layers": []})",
                "parameter 'x': 'default': expected a boolean"},
        BadFile{"TriggerWithDefault", R"({"parameters": [{"name": "x", "type": "trigger", "default": true}], "layers": []})",
                "parameter 'x': a trigger has no default"},
        BadFile{"DuplicateParameter",
                R"({"parameters": [{"name": "x", "type": "int"}, {"name": "x", "type": "bool"}], "layers": []})",
                "parameter 2: a second parameter named 'x'"},
        BadFile{"UnknownParameterInCondition", kUnknownParameter.c_str(),
                "layer 'Base': state 'A': transition 2: condition 1: unknown parameter 'og'"},
        BadFile{"UnknownStateInTransition", kUnknownState.c_str(),
                "layer 'Base': state 'A': transition 1: unknown state 'Nowhere'"},
        BadFile{"ModeThatDoesNotFitTheParameter", kModeMismatch.c_str(),
                "layer 'Base': state 'A': transition 1: condition 1: mode If does not apply to the float 'level'"},
        BadFile{"EqualsOnAFloat", kEqualsOnFloat.c_str(),
                "layer 'Base': state 'A': transition 1: condition 1: mode Equals does not apply to the float 'level'"},
        BadFile{"ComparisonWithoutThreshold", kMissingThreshold.c_str(),
                "layer 'Base': state 'A': transition 1: condition 1: missing 'threshold'"},
        BadFile{"IntThresholdBeyondRange", kThresholdBeyondInt.c_str(),
                "layer 'Base': state 'A': transition 1: condition 1: 'threshold' lies beyond the range of an int"},
        BadFile{"DuplicateState", kDuplicateState.c_str(), "layer 'Base': a second state named 'A'"},
        BadFile{"UnknownDefaultState", kUnknownDefault.c_str(), "layer 'Base': 'defaultState': unknown state 'Z'"},
        BadFile{"MissingClipFile", kMissingClip.c_str(), "layer 'Base': state 'A': clip 'gone.clip.json': "},
        BadFile{"FaultyClipFile", kBadClipInside.c_str(),
                "layer 'Base': state 'A': clip 'broken.clip.json': broken.clip.json: unknown key 'curvs'"},
        BadFile{"SpeedOfWrongType", kWrongSpeedType.c_str(), "layer 'Base': state 'A': 'speed': expected a number"},
        BadFile{"NegativeDuration", kNegativeDuration.c_str(),
                "layer 'Base': state 'A': transition 1: 'duration' must not be negative"},
        BadFile{"SelfFlagOutsideAnyState", kSelfFlagOutsideAnyState.c_str(),
                "layer 'Base': state 'A': transition 1: unknown key 'canTransitionToSelf'"},
        BadFile{"UnknownInterruption", kBadInterruption.c_str(),
                "layer 'Base': state 'A': transition 1: 'interruption': expected none, source or destination, not 'always'"},
        BadFile{"BehaviourWithoutType", kBehaviourWithoutType.c_str(),
                "layer 'Base': state 'A': behaviour 1: missing 'type'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
