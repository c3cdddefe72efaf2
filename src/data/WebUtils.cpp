/*
 * Passes the link unchanged to the engine and returns its answer.
 */
#include "data/WebUtils.h"

#include "engine/Application.h"

namespace Raziroradu::Modules::Utils::Misc {

bool WebUtils::OpenLink(const std::string& link) { return engine::Application::OpenURL(link); }

}  // namespace Raziroradu::Modules::Utils::Misc
