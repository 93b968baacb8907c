// Placeholder so the library exists before its first unit.
namespace { [[maybe_unused]] int placeholder_smtp = 0; }
