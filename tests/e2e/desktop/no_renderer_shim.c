/* Preloaded into vusk: SDL can make no renderer, as when the OpenGL driver gives no context. */
#include <SDL.h>

SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags)
{
    (void)window;
    (void)index;
    (void)flags;
    SDL_SetError("%s", NO_RENDERER_REASON);
    return NULL;
}
