#include "content/ContentTypes.h"

#include "content/ContentActionController.h"

void RegisterContentTypes() { engine::TypeRegistry::Register<ContentActionController>("ContentActionController"); }
