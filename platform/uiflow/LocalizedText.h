#pragma once
// A label whose text is a term key's text in the current language; it follows language changes at once.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <cstdint>
#include <string>

namespace uiflow {

class LocalizedText : public engine::Component {
 public:
  std::string term;
  void Refresh();
  static void Reflect(engine::TypeBuilder<LocalizedText>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::uint64_t listener_ = 0;
};

// Registers the UI flow's component types.
void RegisterUIFlowTypes();

}  // namespace uiflow
