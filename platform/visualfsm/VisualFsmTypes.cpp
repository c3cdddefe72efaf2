/*
 * Makes the state machine component known to the engine by name.
 */
#include "visualfsm/VisualFsmTypes.h"

#include "visualfsm/VisualStateMachine.h"

namespace visualfsm {

void RegisterVisualFsmTypes() { engine::TypeRegistry::Register<VisualStateMachine>("VisualStateMachine"); }

}  // namespace visualfsm
