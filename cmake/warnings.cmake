# The warnings every build of the show's code asks for, native and WebAssembly alike.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
