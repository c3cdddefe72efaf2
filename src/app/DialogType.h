#pragma once
// Kinds of the app's modal dialog; the kind decides the button's caption and whether it has one.

enum class DialogType { Hint = 0, Error = 1, Warning = 2, NoPermissionIOS = 3, NoPermissionAndroid = 4 };
