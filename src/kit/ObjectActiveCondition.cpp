/*
 * Compares an object's own active flag with the wanted state each time it is asked, holding no
 * result between calls.
 */
#include "kit/ObjectActiveCondition.h"

#include "engine/FieldCodec.h"
#include "engine/Log.h"

namespace Raziroradu::Modules::Core {

void ObjectActiveCondition::Reflect(engine::TypeBuilder<ObjectActiveCondition>& t) {
  t.Base<ConditionBase>()
      .Field("validationObject", &ObjectActiveCondition::validationObject)
      .Field("validationActiveState", &ObjectActiveCondition::validationActiveState);
}

bool ObjectActiveCondition::Validate() {
  engine::SceneObject* o = validationObject.Get();
  // A missing object gives false even when the wanted state is inactive. The flag is not cleared
  // again, so the warning appears once per component.
  if (!o) {
    if (!reported_) {
      engine::Log::Warning("ObjectActiveCondition on '" + gameObject().name() +
                           "': field 'validationObject': no object set; the condition is false");
    }
    reported_ = true;
    return false;
  }
  return o->activeSelf() == validationActiveState;
}

}  // namespace Raziroradu::Modules::Core
