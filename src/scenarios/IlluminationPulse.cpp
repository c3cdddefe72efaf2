/*
 * Evaluates a curve at the engine's running time on each update and writes the number to the log
 * as text.
 */
#include "scenarios/IlluminationPulse.h"

#include "animation/AnimationCurveField.h"
#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/Time.h"

#include <string>

void IlluminationPulse::Reflect(engine::TypeBuilder<IlluminationPulse>& t) { t.Field("curve", &IlluminationPulse::curve); }

void IlluminationPulse::Update() { engine::Log::Info(std::to_string(curve.Evaluate(engine::Time::time()))); }
