/*
 * Exercises a reader that builds typed records from JSON, with list elements that may be
 * subclasses picked by a "$type" tag. The fixture registers the classes with their field names and
 * bases, and the tests pass text to one reader and inspect the result, which holds a record, an
 * error with the path of the offending element, or neither. Further tests cover name matching,
 * skipped members, and null against missing values. The last test fills registries of its own to
 * check what registering a class again does.
 */
#include "json/TypedJsonReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace {

using engine::DateTime;

// Records shaped like the catalogue data set.
struct BaseAction {
  // The virtual destructor makes the class polymorphic, which the dynamic_casts in KindOf and in
  // the tests need in order to compile.
  virtual ~BaseAction() = default;
  std::string Id;
  std::vector<float> RelPosition;
};
struct VideoAction : BaseAction {
  bool Mapped = false;
};
struct AppAction : BaseAction {};
struct ModelAction : BaseAction {};
struct Image {
  std::string ImageFile;
  std::string Name;
  std::vector<float> Size;
  // The optional keeps "no list" apart from "an empty list". The elements are pointers to the
  // base, so a subclass keeps its own fields, such as Mapped, instead of being sliced.
  std::optional<std::vector<std::shared_ptr<const BaseAction>>> Action;
};
struct Targets {
  DateTime VersionTimestamp;
  std::vector<Image> Images;
};

// The regions file.
struct Group {
  std::string GroupName;
  std::vector<std::string> Regions;
};
struct Catalogues {
  std::vector<Group> CatalogueGroups;
};

// Two fields whose names differ only in case.
struct Cased {
  // Registered before the lower-case field, and that order decides which of the two takes a name
  // that matches neither exactly.
  int Value = 0;
  int value = 0;
};

class TypedJsonReaderTest : public ::testing::Test {
 protected:
  TypedJsonReaderTest() {
    // The base comes before its subclasses because Base<BaseAction>() looks for a class that is
    // already registered; otherwise an error text is logged, as the last test shows.
    registry_.Register<BaseAction>("ImageTargetBaseActionData")
        .Field("Id", &BaseAction::Id)
        .Field("RelPosition", &BaseAction::RelPosition);
    registry_.Register<VideoAction>("ImageTargetVideoActionData").Base<BaseAction>().Field("Mapped", &VideoAction::Mapped);
    registry_.Register<AppAction>("ImageTargetAppActionData").Base<BaseAction>();
    registry_.Register<ModelAction>("ImageTargetModelActionData").Base<BaseAction>();
    // The JSON name and the C++ member may differ: "Image" fills ImageFile.
    registry_.Register<Image>("ImageTargetData")
        .Field("Image", &Image::ImageFile)
        .Field("Name", &Image::Name)
        .Field("Size", &Image::Size)
        .Field("Action", &Image::Action);
    // The third argument of Field makes Images required, so a document without it, or with null in
    // its place, fails. VersionTimestamp lacks the flag and may be left out.
    registry_.Register<Targets>("ARImageTargets")
        .Field("VersionTimestamp", &Targets::VersionTimestamp)
        .Field("Images", &Targets::Images, true);
    registry_.Register<Group>("CatalogueGroup").Field("GroupName", &Group::GroupName).Field("Regions", &Group::Regions);
    registry_.Register<Catalogues>("Catalogues").Field("CatalogueGroups", &Catalogues::CatalogueGroups);
    registry_.Register<Cased>("Cased").Field("Value", &Cased::Value).Field("value", &Cased::value);
  }

  engine::JsonResult<Targets> Read(std::string_view text) const { return reader_.Read<Targets>(text); }

  // A data set with one page whose only action is the given element.
  engine::JsonResult<Targets> ReadAction(const std::string& element) const {
    // The element lands at $.Images[0].Action[0]. With {"Id": "X"} the text ends in "Action":
    // [{"Id": "X"}]}]}, so the suffix closes the list, the image, the image list and the root.
    return Read(R"({"Images": [{"Image": "a.jpg", "Name": "A", "Size": [1, 1], "Action": [)" + element + "]}]}");
  }

  engine::JsonTypeRegistry registry_;
  engine::TypedJsonReader reader_{registry_};
};

enum class Kind { Base, Video, App, Model };

// The three subclasses are siblings, so the order of the casts does not matter. Base is the
// fallback, so a further subclass would be reported as Base until it gets its own test here.
Kind KindOf(const BaseAction& action) {
  if (dynamic_cast<const VideoAction*>(&action)) return Kind::Video;
  if (dynamic_cast<const AppAction*>(&action)) return Kind::App;
  if (dynamic_cast<const ModelAction*>(&action)) return Kind::Model;
  return Kind::Base;
}

TEST_F(TypedJsonReaderTest, ReadsADataSet) {
  // In a tag such as "ImageTargetVideoActionData, Catalive.Data" only the part before the comma
  // selects the class. The third number in the first Size checks that the reader sets no limit of
  // two.
  const auto result = Read(R"({
    "VersionTimestamp": "2024-03-01T12:30:00",
    "Images": [
      {"Image": "page1.jpg", "Name": "Page1", "Size": [0.21, 0.297, 9], "Action": [
        {"$type": "ImageTargetVideoActionData, Catalive.Data", "Id": "VIDEO_1", "RelPosition": [0.5, 0.25], "Mapped": true},
        {"$type": "ImageTargetAppActionData, Catalive.Data", "Id": "SHOP", "RelPosition": [0.1, 0.9]},
        {"$type": "ImageTargetModelActionData, Catalive.Data", "Id": "Farm", "RelPosition": [1.4, -0.2]}
      ]},
      {"Image": "page2.jpg", "Name": "Page2", "Size": [0.21, 0.297]}
    ]})");
  ASSERT_FALSE(result.Failed()) << result.error;
  ASSERT_TRUE(result.value);
  const Targets& targets = *result.value;
  // The stamp has no zone and must come out as the same civil time, without a shift.
  EXPECT_EQ(targets.VersionTimestamp, DateTime::FromCivil(2024, 3, 1, 12, 30));
  ASSERT_EQ(targets.Images.size(), 2u);
  const Image& first = targets.Images[0];
  EXPECT_EQ(first.ImageFile, "page1.jpg");
  EXPECT_EQ(first.Name, "Page1");
  // The floats are compared exactly, so the reader must arrive at the very values of the literals
  // 0.21f and 0.297f.
  EXPECT_EQ(first.Size, (std::vector<float>{0.21f, 0.297f, 9.0f}));
  ASSERT_TRUE(first.Action.has_value());
  ASSERT_EQ(first.Action->size(), 3u);
  const auto& actions = *first.Action;
  EXPECT_EQ(KindOf(*actions[0]), Kind::Video);
  // The cast to a reference throws std::bad_cast on the wrong class, where a pointer cast would
  // give null to dereference.
  EXPECT_TRUE(dynamic_cast<const VideoAction&>(*actions[0]).Mapped);
  EXPECT_EQ(actions[0]->Id, "VIDEO_1");
  EXPECT_EQ(actions[0]->RelPosition, (std::vector<float>{0.5f, 0.25f}));
  EXPECT_EQ(KindOf(*actions[1]), Kind::App);
  EXPECT_EQ(actions[1]->Id, "SHOP");
  EXPECT_EQ(KindOf(*actions[2]), Kind::Model);
  // Clamping positions is the page builder's business; the reader keeps the numbers.
  EXPECT_EQ(actions[2]->RelPosition, (std::vector<float>{1.4f, -0.2f}));
  EXPECT_FALSE(targets.Images[1].Action.has_value());
}

TEST_F(TypedJsonReaderTest, TypeTagsCountOnlyAsTheFirstMember) {
  struct Case {
    const char* element;
    Kind kind;
  };
  // The class name runs up to the first comma and is trimmed: "  ImageTargetModelActionData
  // ,Other.Module, Version=1.0" gives ImageTargetModelActionData. Without a leading tag the
  // element gets the class declared for the list, here the base.
  const Case cases[] = {
      {R"({"$type": "ImageTargetVideoActionData, Catalive.Data", "Id": "X"})", Kind::Video},
      {R"({"$type": "ImageTargetVideoActionData", "Id": "X"})", Kind::Video},
      {R"({"$type": "  ImageTargetModelActionData ,Other.Module, Version=1.0", "Id": "X"})", Kind::Model},
      {R"({"Id": "X"})", Kind::Base},
      {R"({"$type": "ImageTargetBaseActionData, Catalive.Data", "Id": "X"})", Kind::Base},
      {R"({"Id": "X", "$type": "ImageTargetVideoActionData, Catalive.Data"})", Kind::Base},
      // Later tags are not honoured, whatever they name.
      {R"({"Id": "X", "$type": "NoSuchClass, Catalive.Data"})", Kind::Base},
  };
  for (const Case& c : cases) {
    const auto result = ReadAction(c.element);
    ASSERT_FALSE(result.Failed()) << c.element << ": " << result.error;
    const auto& action = *result.value->Images[0].Action->at(0);
    EXPECT_EQ(KindOf(action), c.kind) << c.element;
    EXPECT_EQ(action.Id, "X") << c.element;
  }
}

TEST_F(TypedJsonReaderTest, BadDocumentsFailWithPathAndReason) {
  struct Case {
    std::string document;
    std::string error;
  };
  // Leaves the action list, the image, the image list and the root open, so a case that uses it
  // must end in ]}]} after its last element.
  const std::string page = R"({"Images": [{"Image": "a.jpg", "Size": [1, 1], "Action": [)";
  // The paths use member names and zero-based indexes, so a bad second action is Action[1]. Some
  // values are well formed yet refused: 2024-02-30 is no calendar day, and 1e39 exceeds the
  // largest float, about 3.4e38. A tag must name a class that is registered and also fits the
  // place where it stands; ImageTargetData passes the first test but not the second. The root's
  // own tag is held to the same rule.
  const Case cases[] = {
      {"{\"Images\": [", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
      {R"({"VersionTimestamp": "yesterday", "Images": []})",
       R"($.VersionTimestamp: expected an ISO 8601 date-time, found "yesterday")"},
      {R"({"VersionTimestamp": "2024-02-30T00:00:00", "Images": []})",
       R"($.VersionTimestamp: expected an ISO 8601 date-time, found "2024-02-30T00:00:00")"},
      {R"({"VersionTimestamp": 20240301, "Images": []})",
       "$.VersionTimestamp: expected an ISO 8601 date-time string, found number"},
      {R"({"Images": {}})", "$.Images: expected an array, found object"},
      {R"({"Images": [{"Size": 5}]})", "$.Images[0].Size: expected an array, found number"},
      {R"({"Images": [{"Size": [1, "2"]}]})", "$.Images[0].Size[1]: expected a number, found string"},
      {R"({"Images": [{"Name": 7}]})", "$.Images[0].Name: expected a string, found number"},
      {R"({"Images": [{"Size": [1e39, 2]}]})", "$.Images[0].Size[0]: the number 1e+39 is out of range"},
      {R"({"Images": [42]})", "$.Images[0]: expected an object, found number"},
      {page + R"({"$type": "ImageTargetSceneActionData, Catalive.Data", "Id": "X"}]}]})",
       "$.Images[0].Action[0].$type: unknown class 'ImageTargetSceneActionData'"},
      {page + R"({"Id": "A"}, {"$type": "Nope", "Id": "X"}]}]})", "$.Images[0].Action[1].$type: unknown class 'Nope'"},
      {page + R"({"$type": 3}]}]})", "$.Images[0].Action[0].$type: expected a class name, found number"},
      {page + R"({"$type": "ImageTargetData, Catalive.Data"}]}]})",
       "$.Images[0].Action[0].$type: class 'ImageTargetData' is not 'ImageTargetBaseActionData' or one of its subclasses"},
      {page + R"({"$type": "ImageTargetVideoActionData", "Mapped": "yes"}]}]})",
       "$.Images[0].Action[0].Mapped: expected a boolean, found string"},
      {R"({"$type": "ImageTargetVideoActionData", "Images": []})",
       "$.$type: class 'ImageTargetVideoActionData' is not 'ARImageTargets' or one of its subclasses"},
      {R"({"VersionTimestamp": "2024-03-01T00:00:00"})", "$: missing required member \"Images\""},
      {R"({"Images": null})", "$: missing required member \"Images\" (null counts as missing)"},
      {R"([1, 2])", "$: expected an object, found array"},
      {R"({"Images": [{"odd key": 1, "Size": true}]})", "$.Images[0].Size: expected an array, found boolean"},
  };
  for (const Case& c : cases) {
    const auto result = Read(c.document);
    // No partial record is handed out, even when earlier parts were fine, as with the valid action
    // "A" before the unknown class "Nope".
    EXPECT_FALSE(result.value) << c.document;
    EXPECT_NE(result.error.find(c.error), std::string::npos) << c.document << "\n  got: " << result.error;
  }
}

TEST_F(TypedJsonReaderTest, MissingNullAndEmptyActionListsDiffer) {
  // Missing and null both leave the optional without a value, while [] gives it a list of size
  // zero. Code that reads Action must therefore test has_value() before it looks at the size.
  const auto result = Read(R"({"Images": [
      {"Name": "missing"}, {"Name": "null", "Action": null}, {"Name": "empty", "Action": []}]})");
  ASSERT_FALSE(result.Failed()) << result.error;
  const auto& images = result.value->Images;
  EXPECT_FALSE(images[0].Action.has_value());
  EXPECT_FALSE(images[1].Action.has_value());
  ASSERT_TRUE(images[2].Action.has_value());
  EXPECT_TRUE(images[2].Action->empty());
}

TEST_F(TypedJsonReaderTest, MembersMatchExactlyThenRegardlessOfCase) {
  // The member names differ in case from the registered ones at each level, down to the fields
  // inherited from the base. The "$type" tag and its class name are spelled exactly here, so
  // nothing is shown about their case.
  const auto result = Read(R"({"images": [{"IMAGE": "a.jpg", "name": "A", "size": [2, 3],
      "action": [{"$type": "ImageTargetVideoActionData", "ID": "V", "relposition": [0.5, 0.5], "MAPPED": true}]}]})");
  ASSERT_FALSE(result.Failed()) << result.error;
  const Image& image = result.value->Images.at(0);
  EXPECT_EQ(image.ImageFile, "a.jpg");
  EXPECT_EQ(image.Name, "A");
  EXPECT_EQ(image.Size, (std::vector<float>{2, 3}));
  const auto& action = dynamic_cast<const VideoAction&>(*image.Action->at(0));
  EXPECT_EQ(action.Id, "V");
  EXPECT_EQ(action.RelPosition, (std::vector<float>{0.5f, 0.5f}));
  EXPECT_TRUE(action.Mapped);

  // An exact match wins over a case-insensitive one; otherwise the first declared field takes it.
  const auto cased = reader_.Read<Cased>(R"({"value": 1, "VALUE": 2})");
  ASSERT_FALSE(cased.Failed()) << cased.error;
  EXPECT_EQ(cased.value->value, 1);
  EXPECT_EQ(cased.value->Value, 2);
}

TEST_F(TypedJsonReaderTest, UndeclaredMembersAreSkipped) {
  // A skipped member may hold nested lists, objects and nulls; the whole value is passed over and
  // reading goes on with the next member, here "Action" after "extra".
  const auto result = Read(R"({"comment": "ignored", "Images": [{"Name": "A", "extra": {"deep": [1, {"x": null}]},
      "Action": [{"Id": "X", "note": [true]}]}], "trailer": [1, 2, 3]})");
  ASSERT_FALSE(result.Failed()) << result.error;
  EXPECT_EQ(result.value->Images.at(0).Name, "A");
  EXPECT_EQ(result.value->Images.at(0).Action->at(0)->Id, "X");
}

TEST_F(TypedJsonReaderTest, BlankTextAndNullYieldNoRecordAndNoFailure) {
  // Blank text is neither a record nor an error, so a caller that checks only Failed() may still
  // have no value to dereference.
  for (const char* text : {"", "   \r\n\t", "null"}) {
    const auto result = Read(text);
    EXPECT_FALSE(result.value) << '"' << text << '"';
    EXPECT_FALSE(result.Failed()) << '"' << text << "\": " << result.error;
  }
}

TEST_F(TypedJsonReaderTest, AMissingStampIsTheEarliestDate) {
  const auto without = Read(R"({"Images": []})");
  // Null is an error here, although it counts as missing for Action: a DateTime has no empty state
  // to put it in.
  const auto otherWithout = Read(R"({"Images": [], "VersionTimestamp": null})");
  // One second after the earliest date, the smallest step this format without fractions can
  // express, to check that a record without a stamp sorts before one that has it.
  const auto with = Read(R"({"Images": [], "VersionTimestamp": "0001-01-01T00:00:01"})");
  ASSERT_TRUE(without.value);
  ASSERT_TRUE(with.value);
  EXPECT_EQ(without.value->VersionTimestamp, DateTime::Earliest());
  EXPECT_EQ(without.value->VersionTimestamp.ToIso8601(), "0001-01-01T00:00:00Z");
  EXPECT_LT(without.value->VersionTimestamp, with.value->VersionTimestamp);
  // A null stamp is not a date.
  EXPECT_EQ(otherWithout.error, "$.VersionTimestamp: expected an ISO 8601 date-time string, found null");
}

TEST_F(TypedJsonReaderTest, ReadsTheRegionsFile) {
  const auto result = reader_.Read<Catalogues>(R"({"CatalogueGroups": [
      {"GroupName": "DE", "Regions": ["DE", "AT", "CH"]}, {"GroupName": "FR", "Regions": ["FR", "BE", "LU"]}]})");
  ASSERT_FALSE(result.Failed()) << result.error;
  ASSERT_EQ(result.value->CatalogueGroups.size(), 2u);
  EXPECT_EQ(result.value->CatalogueGroups[0].GroupName, "DE");
  EXPECT_EQ(result.value->CatalogueGroups[0].Regions, (std::vector<std::string>{"DE", "AT", "CH"}));
  EXPECT_EQ(result.value->CatalogueGroups[1].Regions.back(), "LU");

  // The path goes through both lists: group 0, then its second region, index 1.
  const auto wrong = reader_.Read<Catalogues>(R"({"CatalogueGroups": [{"Regions": ["DE", 4]}]})");
  EXPECT_EQ(wrong.error, "$.CatalogueGroups[0].Regions[1]: expected a string, found number");
}

TEST_F(TypedJsonReaderTest, TheRootMayBeASubclass) {
  // The value must keep the dynamic type. Were it stored as a plain BaseAction, Mapped would be
  // cut off and KindOf would report Base.
  const auto result = reader_.Read<BaseAction>(R"({"$type": "ImageTargetVideoActionData, M", "Id": "V", "Mapped": true})");
  ASSERT_FALSE(result.Failed()) << result.error;
  ASSERT_EQ(KindOf(*result.value), Kind::Video);
  EXPECT_TRUE(dynamic_cast<const VideoAction&>(*result.value).Mapped);
}

TEST(JsonTypeRegistryTest, RegisteringAgainStartsAfreshAndAMissingBaseIsReported) {
  struct Base {
    int a = 0;
  };
  struct Derived : Base {
    int b = 0;
  };
  // Created before the first Register call, so that the message about the missing base is caught.
  engine::LogCapture log;
  engine::JsonTypeRegistry registry;
  // Base is still unknown at this point. The class itself is registered all the same, under the
  // name that the next registration replaces.
  registry.Register<Derived>("Derived").Base<Base>().Field("b", &Derived::b);
  EXPECT_TRUE(log.Contains("JsonTypeRegistry::Register(): the base class of Derived is not registered"));

  registry.Register<Base>("Base").Field("a", &Base::a);
  registry.Register<Derived>("Renamed").Base<Base>().Field("b", &Derived::b);
  // A class has one entry: registering it as "Renamed" drops the old name along with the old
  // fields.
  EXPECT_EQ(registry.FindByName("Derived"), nullptr);
  ASSERT_NE(registry.FindByName("Renamed"), nullptr);
  EXPECT_EQ(registry.FindByName("Renamed")->Base(), registry.Find<Base>());
  // One field, not two or three: the "b" of the first registration is gone, and the inherited "a"
  // stays with the base's entry instead of being copied.
  EXPECT_EQ(registry.Find<Derived>()->Fields().size(), 1u);

  // "A" finds the base's field "a" regardless of case, which shows that the lookup goes on from
  // the class to its base.
  const auto result = engine::TypedJsonReader(registry).Read<Derived>(R"({"A": 1, "b": 2})");
  ASSERT_FALSE(result.Failed()) << result.error;
  EXPECT_EQ(result.value->a, 1);
  EXPECT_EQ(result.value->b, 2);

  // A type without an entry gives an error in the result, even for an empty object that has no
  // members to assign.
  const auto unregistered = engine::TypedJsonReader(registry).Read<std::string>("{}");
  EXPECT_NE(unregistered.error.find("no record class is registered"), std::string::npos) << unregistered.error;
}

}  // namespace
