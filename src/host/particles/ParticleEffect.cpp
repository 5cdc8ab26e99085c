#include "host/particles/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "host/data/FieldTraits.h"
#include "host/scene/Scene.h"

namespace host {

void ParticleEffect::Describe(TypeBuilder<ParticleEffect>& t) {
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
        .Field("maxParticles", &ParticleEffect::maxParticles, Range::From(0, 100000));
}

void ParticleEffect::OnCreate() {
    if (playOnCreate) {
        Play();
    }
}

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

void ParticleEffect::Emit(int count) {
    Random& rng = Scene().ParticleRandom();
    const glm::vec3 origin = Object().Position();
    for (int i = 0; i < count && static_cast<int>(_particles.size()) < maxParticles; ++i) {
        const float angle = rng.Range(0.0f, 6.2831853f);
        const float s = speed * rng.Range(0.5f, 1.0f);
        glm::vec3 dir{std::cos(angle), std::sin(angle), 0.0f};
        if (shape == "Smoke") {
            dir = glm::vec3(dir.x * 0.3f, 1.0f, 0.0f);
        }
        glm::vec4 c = color;
        if (shape == "Confetti") {
            c = glm::vec4(rng.Range(0.3f, 1.0f), rng.Range(0.3f, 1.0f), rng.Range(0.3f, 1.0f), 1);
        }
        _particles.push_back({origin, dir * s, c, 0.0f, lifetime * rng.Range(0.7f, 1.0f), size});
    }
}

void ParticleEffect::OnUpdate() {
    const float dt = Scene().Time().deltaTime;
    if (_playing) {
        _playTime += dt;
        _emitDebt += rate * dt;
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
    for (auto& p : _particles) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });
    if (_everPlayed && IsFinished() && destroyWhenDone) {
        Scene().Destroy(Object());
    }
}

}  // namespace host
