#pragma once

#include <glm/vec2.hpp>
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
// died; an ended effect with `destroyWhenDone` removes its object, once every other effect
// below that object has ended too (an effect may be made of several emitters).
//
// Shapes: Burst flies out evenly in the picture plane; Trail and Smoke drift upwards; Confetti
// shoots up in a fan and flutters down in random bright colours.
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
    // Looks over a particle's life: without an end colour it fades out in its own colour;
    // with one it turns into that colour (alpha included).
    bool useEndColor = false;
    glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
    float endSize = 1.0f;            // size at the end of life, as a share of the start size
    float sizeJitter = 0.0f;         // start sizes spread down to (1 - sizeJitter) x size
    float drag = 0.0f;               // share of the speed lost per second
    glm::vec2 emitArea{0.0f, 0.0f};  // half extents of the box particles start in
    bool round = true;               // soft discs; false: crisp squares (paper, chips)
    // Drawn over the user interface rather than in the world (celebration confetti in front of
    // a screen's dimmed backdrop); not hidden by the meshes.
    bool overInterface = false;

    struct Particle {
        glm::vec3 position;
        glm::vec3 velocity;
        glm::vec4 color;
        float age;
        float lifetime;
        float size;
        float phase;  // where a fluttering particle is in its sway
    };

    static void Describe(TypeBuilder<ParticleEffect>& t);

    void Play();
    void Stop();  // stops emitting; live particles fade out
    bool IsPlaying() const { return _playing; }
    bool IsFinished() const { return !_playing && _particles.empty(); }
    const std::vector<Particle>& Particles() const { return _particles; }
    // How a particle looks now: its colour and its size.
    glm::vec4 ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;

    void OnCreate() override;
    void OnUpdate() override;

private:
    void Emit(int count);
    // This effect and every other one below its object have ended.
    bool AllEnded() const;

    bool _playing = false;
    float _playTime = 0;
    float _emitDebt = 0;
    bool _everPlayed = false;
    std::vector<Particle> _particles;
};

}  // namespace host
