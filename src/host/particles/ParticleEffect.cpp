/*
 * Emits, moves and ages the particles of one emitter, and works out their colour and size for
 * drawing. Play starts emission with a burst, OnUpdate then adds particles at the steady rate,
 * advances all of them and drops the dead ones, and Emit creates them for both. Stopping only ends
 * emission, so the effect counts as finished once its last particle has gone. An effect that
 * removes its object first waits for the other active effects below it.
 */
#include "host/particles/ParticleEffect.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>

#include "host/data/FieldTraits.h"
#include "host/scene/Scene.h"

namespace host {

namespace {
constexpr float kTurn = 6.2831853f;
// Confetti leaves in a fan this many radians either side of straight up, and sways this far
// (world units per second) at this rate (radians per second) on the way down.
constexpr float kConfettiFan = 0.7f;
constexpr float kConfettiSway = 0.9f;
constexpr float kConfettiSwayRate = 5.0f;

// A bright colour of the hue h (0..1).
glm::vec4 Bright(float h) {
    // The hue picks a place on a wheel of six parts, and each channel is a clamped ramp around it.
    // Hue 0 gives (1, 0, 0), red; hue 1/3 gives x = 2 and (0, 1, 0), green.
    const float x = h * 6.0f;
    const glm::vec3 rgb =
        glm::clamp(glm::vec3(std::fabs(x - 3.0f) - 1.0f, 2.0f - std::fabs(x - 2.0f),
                             2.0f - std::fabs(x - 4.0f)),
                   0.0f, 1.0f);
    // Mixing in 15% white lifts the empty channels, so pure red becomes (1, 0.15, 0.15).
    return {glm::mix(glm::vec3(1.0f), rgb, 0.85f), 1.0f};
}
}  // namespace

void ParticleEffect::Describe(TypeBuilder<ParticleEffect>& t) {
    // The names are the keys used in the scene data. Lifetime must be above 0, while the From
    // ranges accept 0 as well.
    t.Field("shape", &ParticleEffect::shape)
        .Field("playOnCreate", &ParticleEffect::playOnCreate)
        .Field("looping", &ParticleEffect::looping)
        .Field("destroyWhenDone", &ParticleEffect::destroyWhenDone)
        .Field("duration", &ParticleEffect::duration, Range::From(0, 3600))
        .Field("burstCount", &ParticleEffect::burstCount, Range::From(0, 10000))
        .Field("rate", &ParticleEffect::rate, Range::From(0, 10000))
        .Field("lifetime", &ParticleEffect::lifetime, Range::Above(0, 3600))
        .Field("speed", &ParticleEffect::speed, Range::Within(1e4))
        .Field("size", &ParticleEffect::size, Range::From(0, 100))
        .Field("gravity", &ParticleEffect::gravity, Range::Within(1e4))
        .Field("color", &ParticleEffect::color)
        .Field("maxParticles", &ParticleEffect::maxParticles, Range::From(0, 100000))
        .Field("useEndColor", &ParticleEffect::useEndColor)
        .Field("endColor", &ParticleEffect::endColor)
        .Field("endSize", &ParticleEffect::endSize, Range::From(0, 100))
        .Field("sizeJitter", &ParticleEffect::sizeJitter, Range::From(0, 1))
        .Field("drag", &ParticleEffect::drag, Range::From(0, 100))
        .Field("emitArea", &ParticleEffect::emitArea)
        .Field("round", &ParticleEffect::round)
        .Field("overInterface", &ParticleEffect::overInterface);
}

void ParticleEffect::OnCreate() {
    if (playOnCreate) {
        Play();
    }
}

// Playing again restarts the clock and the burst but keeps the live particles, which still count
// towards maxParticles.
void ParticleEffect::Play() {
    _playing = true;
    _everPlayed = true;
    _playTime = 0;
    _emitDebt = 0;
    Emit(burstCount);
}

void ParticleEffect::Stop() {
    _playing = false;
}

// At maxParticles the rest of the count is dropped, not saved for later.
void ParticleEffect::Emit(int count) {
    Random& rng = Scene().ParticleRandom();
    const glm::vec3 origin = Object().Position();
    const bool confetti = shape == "Confetti";
    for (int i = 0; i < count && static_cast<int>(_particles.size()) < maxParticles; ++i) {
        // A quarter turn is straight up, so confetti leaves within about 40 degrees either side of
        // it; other shapes draw from the full circle.
        const float angle =
            confetti ? kTurn / 4 + rng.Range(-kConfettiFan, kConfettiFan) : rng.Range(0.0f, kTurn);
        const float s = speed * rng.Range(0.5f, 1.0f);
        glm::vec3 dir{std::cos(angle), std::sin(angle), 0.0f};
        if (shape == "Smoke") {
            // Smoke keeps only 0.3 of the sideways part and always rises at its full speed.
            dir = glm::vec3(dir.x * 0.3f, 1.0f, 0.0f);
        }
        const glm::vec4 c = confetti ? Bright(rng.Value()) : color;
        const glm::vec3 at = origin + glm::vec3(rng.Range(-1.0f, 1.0f) * emitArea.x,
                                                rng.Range(-1.0f, 1.0f) * emitArea.y, 0.0f);
        // With size 0.15 and sizeJitter 0.4 the start sizes lie between 0.09 and 0.15. The clamp
        // keeps the size from going negative if code sets a jitter above 1.
        const float grain = size * (1.0f - std::clamp(sizeJitter, 0.0f, 1.0f) * rng.Value());
        // Lifetimes vary from 70% to 100%, so a burst does not vanish all at once, and the random
        // phase keeps confetti from swaying in step.
        _particles.push_back({at, dir * s, c, 0.0f, lifetime * rng.Range(0.7f, 1.0f), grain,
                              rng.Range(0.0f, kTurn)});
    }
}

glm::vec4 ParticleEffect::ColorOf(const Particle& p) const {
    // The share of life used up, from 0 to 1; a lifetime of 0 counts as fully used, which avoids
    // dividing by zero.
    const float life = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
    if (useEndColor) {
        return glm::mix(p.color, endColor, life);
    }
    return {glm::vec3(p.color), p.color.a * (1.0f - life)};
}

float ParticleEffect::SizeOf(const Particle& p) const {
    const float life = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
    // A particle of size 0.2 with endSize 0.5 measures 0.15 halfway through its life.
    return p.size * glm::mix(1.0f, endSize, life);
}

bool ParticleEffect::AllEnded() const {
    if (!IsFinished()) {
        return false;
    }
    for (const ParticleEffect* e : Object().GetComponentsInChildren<ParticleEffect>()) {
        // Disabled or inactive effects are passed over so that they cannot hold the object back; a
        // looping one that is still playing does.
        if (e != this && e->IsActiveAndEnabled() && !e->IsFinished()) {
            return false;
        }
    }
    return true;
}

void ParticleEffect::OnUpdate() {
    const float dt = Scene().Time().deltaTime;
    if (_playing) {
        _playTime += dt;
        _emitDebt += rate * dt;
        // Whole particles are emitted and the fraction is carried over. At rate 30 and 0.016 s a
        // frame the debt runs 0.48, 0.96, 1.44: the third frame emits one and keeps 0.44, where
        // plain rounding down would never emit.
        const int n = static_cast<int>(_emitDebt);
        _emitDebt -= static_cast<float>(n);
        Emit(n);
        if (_playTime >= duration) {
            if (looping) {
                _playTime = 0;
                Emit(burstCount);
            } else {
                _playing = false;
            }
        }
    }
    // Drag 2 at 0.016 s keeps 0.968 of the velocity. The floor of 0 matters on long frames, where
    // drag * dt above 1 would turn particles around.
    const float keep = std::max(0.0f, 1.0f - drag * dt);
    const bool sways = shape == "Confetti";
    for (auto& p : _particles) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.velocity *= keep;
        p.position += p.velocity * dt;
        if (sways) {
            // Added to the position alone, so drag and velocity are untouched; the swing reaches
            // about 0.9 / 5 = 0.18 units either side of its middle.
            p.position.x += std::sin(p.age * kConfettiSwayRate + p.phase) * kConfettiSway * dt;
        }
    }
    // Dead particles go before the test below, so an effect can end in the very frame its last one
    // dies.
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });
    // An effect that has not played yet also counts as finished, so without _everPlayed one
    // waiting for Play would remove its object at the first update.
    if (_everPlayed && destroyWhenDone && AllEnded()) {
        Scene().Destroy(Object());
    }
}

}  // namespace host
