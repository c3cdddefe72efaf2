/*
 * Checks the registry of live models and the binding of a model to a controller. Constructing a
 * model registers it and destroying it removes it, so the tests steer every lookup just by
 * creating and dropping objects. The registry outlives a single test, so each one lets its models
 * die before it ends. The controller tests use a small controller that records what it finds when
 * Initialize runs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "msgbus/Controller.h"
#include "msgbus/Model.h"
#include "msgbus/Models.h"

namespace {

struct ShopModel : msgbus::Model {
  int visits = 0;
};
struct SpecialShopModel : ShopModel {};
struct OtherModel : msgbus::Model {};

TEST(Models, FirstFindsTheFirstRegisteredRecordOfTheType) {
  EXPECT_EQ(msgbus::Models::First<ShopModel>(), nullptr);
  auto other = std::make_shared<OtherModel>();
  auto special = std::make_shared<SpecialShopModel>();
  auto plain = std::make_shared<ShopModel>();
  // A SpecialShopModel is also a ShopModel and was created before plain, so the lookup matches
  // derived types and follows registration order.
  EXPECT_EQ(msgbus::Models::First<ShopModel>(), special.get());
  EXPECT_EQ(msgbus::Models::First<SpecialShopModel>(), special.get());
  EXPECT_EQ(msgbus::Models::First<OtherModel>(), other.get());
  special.reset();
  EXPECT_EQ(msgbus::Models::First<ShopModel>(), plain.get());
  plain.reset();
  EXPECT_EQ(msgbus::Models::First<ShopModel>(), nullptr);
}

TEST(Models, AWeakHandleExpiresWithItsRecord) {
  auto shop = std::make_shared<ShopModel>();
  std::weak_ptr<ShopModel> handle = msgbus::Models::FirstWeak<ShopModel>();
  EXPECT_EQ(handle.lock(), shop);
  shop.reset();
  EXPECT_TRUE(handle.expired()) << "the holder must see the record is gone, not keep a dangling pointer";
  ShopModel unowned;
  // Registration happens in the constructor, whoever owns the object, so a model on the stack is
  // found by raw pointer.
  EXPECT_EQ(msgbus::Models::First<ShopModel>(), &unowned);
  EXPECT_TRUE(msgbus::Models::FirstWeak<ShopModel>().expired()) << "no shared owner, so no handle";
}

TEST(Models, CopiesRegisterAndUnregisterOnTheirOwn) {
  // Counts are compared with a baseline because the registry is shared with whatever else is alive
  // in the process.
  const auto before = msgbus::Models::Count();
  {
    ShopModel original;
    {
      ShopModel copy(original);
      EXPECT_EQ(msgbus::Models::Count(), before + 2);
    }
    EXPECT_EQ(msgbus::Models::First<ShopModel>(), &original);
  }
  EXPECT_EQ(msgbus::Models::Count(), before);
}

class ShopController : public msgbus::Controller<ShopModel> {
 public:
  std::vector<int> seenAtInitialize;

 protected:
  // The -1 marks a call without a model, so it cannot be confused with a visits value of 0.
  void Initialize() override { seenAtInitialize.push_back(Model() ? Model()->visits : -1); }
};

TEST(Controller, BindStoresTheModelBeforeInitialize) {
  ShopController controller;
  EXPECT_EQ(controller.Model(), nullptr);
  auto model = std::make_shared<ShopModel>();
  model->visits = 7;
  controller.Bind(model);
  EXPECT_EQ(controller.Model(), model);
  EXPECT_EQ(controller.seenAtInitialize, std::vector<int>{7});
}

TEST(Controller, BindModelAcceptsOnlyTheControllersModelType) {
  ShopController controller;
  msgbus::ModelBoundController& generic = controller;
  // The base interface takes any model and checks its type at run time; a refusal stores nothing
  // and does not run Initialize.
  EXPECT_FALSE(generic.BindModel(std::make_shared<OtherModel>()));
  EXPECT_EQ(generic.BoundModel(), nullptr);
  EXPECT_TRUE(controller.seenAtInitialize.empty());
  auto special = std::make_shared<SpecialShopModel>();
  EXPECT_TRUE(generic.BindModel(special));
  EXPECT_EQ(generic.BoundModel(), special.get());
  EXPECT_EQ(controller.seenAtInitialize.size(), 1u);
}

}  // namespace
