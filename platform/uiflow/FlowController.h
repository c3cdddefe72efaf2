#pragma once
// The UI flow as data: a flow file names the views (objects below this one), what each UI event
// shows, hides or sends in turn, and what each widget does when pressed. Steps may be delayed.
//
//   {"views": [{"name": "DialogView", "visible": false, "dialogButton": "DialogButton"}],
//    "events": {"ShowDialog": [{"show": "DialogView"}]},
//    "widgets": {"DialogButton": [{"hide": "DialogView"}, {"send": "HideDialogFinished", "after": 0.25}],
//                "NextPage": [{"call": "SetPage", "on": "TutorialDots", "arg": 1}]}}

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <map>
#include <string>
#include <vector>

namespace uiflow {

class FlowController : public engine::Component {
 public:
  std::string flowFile = "ui/flow.json";  // relative to the packaged assets folder

  struct Step {
    enum Kind { Show, Hide, Send, Call } kind;
    std::string target;  // a view, an event, or for Call the operation's name
    float after = 0.0f;
    std::string on;      // Call: the object below the flow whose components run the operation
    bool hasArg = false;
    int arg = 0;
  };
  struct View {
    engine::Ref<engine::SceneObject> object;
    std::string dialogButton;  // a dialog's one button, pressed by the auto-accept mode
  };

  bool loaded() const { return loaded_; }
  engine::SceneObject* FindView(const std::string& name) const;
  static void Reflect(engine::TypeBuilder<FlowController>& t);

 protected:
  void Awake() override;
  void OnDestroy() override;
  void Update() override;

 private:
  bool Load();
  void Run(const std::vector<Step>& steps);
  void Apply(const Step& step);
  void WatchDialogs();

  struct Pending {
    Step step;
    double due;
  };
  bool loaded_ = false;
  int listenerId_ = 0;
  std::map<std::string, View> views_;
  std::map<std::string, std::vector<Step>> events_;
  std::map<std::string, std::vector<Step>> widgets_;
  std::vector<Pending> pending_;
  std::map<std::string, double> dialogShownAt_;
  std::vector<engine::Ref<engine::Component>> listenedWidgets_;  // buttons and toggles that call back
};

}  // namespace uiflow
