/*
 * Plays 16-bit stereo audio through an SDL device. The device pulls sound from an AudioOutput on
 * SDL's own thread. OpenSdlAudioSink opens the device and reports the format it actually got.
 * Start attaches the output and unpauses the device. Stop and the destructor both release the
 * device and the audio subsystem.
 */
#include "platform/audio/AudioSinks.h"

#include <SDL.h>

#include <atomic>

namespace platform {

namespace {

    class SdlAudioSink final : public AudioSink {
    public:
        // Close releases whatever Open managed to take, so a sink whose Open failed partway is
        // still released here.
        ~SdlAudioSink() override { Close(); }

        bool Open(AudioDeviceFormat& format)
        {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
                return false;
            // Set right after the subsystem starts, so every later failure path still pairs this
            // init with one SDL_QuitSubSystem in Close.
            initialised = true;
            SDL_AudioSpec want {};
            want.freq = 44100;
            want.format = AUDIO_S16SYS;
            want.channels = 2;
            want.samples = 1024;
            want.callback = &SdlAudioSink::Fill;
            want.userdata = this;
            SDL_AudioSpec have {};
            // With SDL_AUDIO_ALLOW_FREQUENCY_CHANGE the device may pick another rate, so the
            // caller's format is filled from have, not from want. The device opens paused, so Fill
            // does not run before Start.
            device
                = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
            if (device == 0)
                return false;
            channels = have.channels;
            format = AudioDeviceFormat { have.freq, have.channels };
            return true;
        }

        void Start(AudioOutput& out) override
        {
            // Stored before unpausing, so the first Fill already sees the output.
            output.store(&out);
            SDL_PauseAudioDevice(device, 0);
        }

        void Stop() override { Close(); }

    private:
        // SDL's audio thread.
        static void Fill(void* userData, Uint8* stream, int length)
        {
            auto* self = static_cast<SdlAudioSink*>(userData);
            // Frames are derived from the byte length, for example 4096 bytes / (2 bytes × 2
            // channels) = 1024 frames.
            std::size_t frames
                = std::size_t(length) / (sizeof(std::int16_t) * std::size_t(self->channels));
            // Until Start stores an output, the device gets silence instead of leftover buffer
            // contents.
            if (AudioOutput* out = self->output.load()) {
                out->Mix(reinterpret_cast<std::int16_t*>(stream), frames);
                out->Commit();
            } else
                SDL_memset(stream, 0, std::size_t(length));
        }

        void Close()
        {
            if (device != 0) {
                SDL_CloseAudioDevice(device); // returns after the last Fill
                // Zeroing the handle lets Close run again from the destructor after Stop without
                // closing twice.
                device = 0;
            }
            if (initialised) {
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
                initialised = false;
            }
        }

        bool initialised = false;
        SDL_AudioDeviceID device = 0;
        int channels = 2;
        std::atomic<AudioOutput*> output { nullptr };
    };

} // namespace

std::unique_ptr<AudioSink> OpenSdlAudioSink(AudioDeviceFormat& format)
{
    auto sink = std::make_unique<SdlAudioSink>();
    // On failure the partly opened sink is destroyed here, and its destructor releases what Open
    // took.
    if (!sink->Open(format))
        return nullptr;
    return sink;
}

} // namespace platform
