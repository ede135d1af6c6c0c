#pragma once
// Window skins: each built-in skin is a palette for the Fusion style, optionally
// turned round the colour wheel by a hue offset. An active manager owns the
// application's style and palette; switching it off gives back the platform's own.
#include <QPalette>
#include <string>
#include <vector>

inline constexpr const char* kDefaultSkinName = "Topaz (internal)";

class TSkinManager {
public:
    // Every built-in skin, in the order the skin menu lists them.
    static const std::vector<std::string>& BuiltinSkins();

    // `internal_skins`: the built-in skins this manager offers (names it does not
    // know are left out). Starts inactive with the default skin.
    explicit TSkinManager(const std::vector<std::string>& internal_skins = BuiltinSkins());
    ~TSkinManager();
    TSkinManager(const TSkinManager&) = delete;
    TSkinManager& operator=(const TSkinManager&) = delete;

    const std::vector<std::string>& InternalSkins() const { return internal_skins_; }

    const std::string& SkinName() const { return skin_name_; }
    // A name this manager does not offer gives the default skin.
    void SetSkinName(const std::string& name);

    bool Active() const { return active_; }
    void SetActive(bool active);

    // Degrees; any value, the rotation takes it modulo 360.
    int HueOffset() const { return hue_offset_; }
    void SetHueOffset(int degrees);

    // The palette a skin gives at a hue offset; the default skin's for an unknown name.
    static QPalette SkinPalette(const std::string& name, int hue_offset);

private:
    void apply() const;

    std::vector<std::string> internal_skins_;
    std::string skin_name_ = kDefaultSkinName;
    bool active_ = false;
    int hue_offset_ = 0;
    QString standard_style_;  // the style in use before this manager took over
};
