#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "host/scene/Component.h"

namespace host {

template <class T>
class TypeBuilder;

// A particle emitter that the renderer draws. It simulates its particles with the scene's
// particle generator, never the gameplay one, so effects never change the game.
// A non-looping effect stops emitting after `duration` and ends once its last particle has
// died; an ended effect with `destroyWhenDone` removes its object.
class ParticleEffect : public Component {
public:
    enum class Shape { Burst, Trail, Smoke, Confetti };

    std::string shape = "Burst";  // Burst, Trail, Smoke or Confetti
    bool playOnCreate = true;
    bool looping = false;
    bool destroyWhenDone = false;
    float duration = 1.0f;  // seconds of emission
    int burstCount = 20;    // particles at the start of each play
    float rate = 0.0f;      // particles per second while emitting
    float lifetime = 1.0f;  // seconds a particle lives
    float speed = 2.0f;     // initial speed, world units per second
    float size = 0.15f;
    float gravity = 0.0f;  // world units per second squared, downwards
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    int maxParticles = 200;

    struct Particle {
        glm::vec3 position;
        glm::vec3 velocity;
        glm::vec4 color;
        float age;
        float lifetime;
        float size;
    };

    static void Describe(TypeBuilder<ParticleEffect>& t);

    void Play();
    void Stop();  // stops emitting; live particles fade out
    bool IsPlaying() const { return _playing; }
    bool IsFinished() const { return !_playing && _particles.empty(); }
    const std::vector<Particle>& Particles() const { return _particles; }

    void OnCreate() override;
    void OnUpdate() override;

private:
    void Emit(int count);

    bool _playing = false;
    float _playTime = 0;
    float _emitDebt = 0;
    bool _everPlayed = false;
    std::vector<Particle> _particles;
};

}  // namespace host
