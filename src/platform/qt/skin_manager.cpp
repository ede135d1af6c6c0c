/*
 * Each built-in skin is a table row of eight colours; base_palette turns one into a full QPalette,
 * deriving disabled, alternate and link colours by averaging and darkening, and SkinPalette can
 * turn every role's hue. TSkinManager stores the chosen name and offset and, only while active,
 * forces the Fusion style and applies the palette on each change. Switching it off rebuilds the
 * style whose name it saw on activation and sets an empty palette.
 */
#include "platform/qt/skin_manager.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>

namespace {

// Colours as 0xRRGGBB. Every pair of a fill and the text drawn on it keeps a
// contrast of at least 4.5:1 at hue offset 0.
struct SkinColours {
    // Matched exactly by find_skin and listed as is by BuiltinSkins.
    const char* name;
    QRgb window;
    QRgb window_text;
    QRgb base;
    QRgb text;
    QRgb button;
    QRgb button_text;
    // The selection fill, also used for links.
    QRgb highlight;
    QRgb highlighted_text;
};

// The order here is the order BuiltinSkins returns. kDefaultSkinName must match one name exactly,
// as skin_or_default dereferences that lookup without a check.
constexpr SkinColours kSkins[] = {
    {"AlterMetro (internal)", 0xE8ECEF, 0x1E1E1E, 0xFFFFFF, 0x1E1E1E, 0xDDE3E8, 0x1E1E1E, 0x1B6AC9, 0xFFFFFF},
    {"Aluminium (internal)", 0xD4D6D9, 0x202124, 0xF7F7F8, 0x202124, 0xC6C9CD, 0x202124, 0x5A6B80, 0xFFFFFF},
    {"Android OS (internal)", 0x2B2D30, 0xE8EAED, 0x1F2023, 0xE8EAED, 0x3C3F43, 0xE8EAED, 0x33B5E5, 0x0B0C0D},
    {"BlueGauze (internal)", 0xDCE8F5, 0x10263D, 0xF5F9FD, 0x10263D, 0xC4D8EE, 0x10263D, 0x3A6EA5, 0xFFFFFF},
    {"iOS4 (internal)", 0xDFE3EA, 0x1C1C1E, 0xFFFFFF, 0x1C1C1E, 0xC9D1DE, 0x1C1C1E, 0x1F6FD1, 0xFFFFFF},
    {"Notes Wood (internal)", 0xC8A97E, 0x2B1B0E, 0xFBF3E4, 0x2B1B0E, 0xB48A5A, 0x1E1208, 0x6B4423, 0xFFF8EC},
    {"Office2010 Blue (internal)", 0xCFDDEE, 0x1E395B, 0xFFFFFF, 0x1E1E1E, 0xBDD0EA, 0x1E395B, 0x2A5C9A, 0xFFFFFF},
    {"Topaz (internal)", 0xE9DFC8, 0x2E2614, 0xFFFDF7, 0x2E2614, 0xD9C8A0, 0x2E2614, 0x8A5F14, 0xFFFFFF},
    {"Winter2003 (internal)", 0xE3EEF9, 0x0F2F4F, 0xFFFFFF, 0x0F2F4F, 0xC7DCF2, 0x0F2F4F, 0x316AC5, 0xFFFFFF},
};

const SkinColours* find_skin(const std::string& name)
{
    for (const SkinColours& skin : kSkins)
        if (name == skin.name) return &skin;
    return nullptr;
}

const SkinColours& skin_or_default(const std::string& name)
{
    const SkinColours* skin = find_skin(name);
    // Any name not in the table falls back to the default skin.
    return skin != nullptr ? *skin : *find_skin(kDefaultSkinName);
}

QColor mix(QRgb a, QRgb b)
{
    // A per-channel integer average, rounded down: 0x1E1E1E and 0xFFFFFF give 0x8E8E8E.
    return QColor((qRed(a) + qRed(b)) / 2, (qGreen(a) + qGreen(b)) / 2, (qBlue(a) + qBlue(b)) / 2);
}

QPalette base_palette(const SkinColours& skin)
{
    // Light, dark and mid shades follow from the button and window colours.
    QPalette palette{QColor(skin.button), QColor(skin.window)};
    // Halfway between a text colour and its own fill, so disabled text fades toward its
    // background.
    const QColor disabled_text = mix(skin.text, skin.base);
    const QColor disabled_window_text = mix(skin.window_text, skin.window);
    const QColor disabled_button_text = mix(skin.button_text, skin.button);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::WindowText, disabled ? disabled_window_text : QColor(skin.window_text));
        palette.setColor(group, QPalette::Text, disabled ? disabled_text : QColor(skin.text));
        palette.setColor(group, QPalette::ButtonText, disabled ? disabled_button_text : QColor(skin.button_text));
        // Disabled fields take the window colour and look flat.
        palette.setColor(group, QPalette::Base, disabled ? QColor(skin.window) : QColor(skin.base));
        palette.setColor(group, QPalette::AlternateBase, mix(skin.base, skin.window));
        palette.setColor(group, QPalette::ToolTipBase, QColor(skin.base));
        palette.setColor(group, QPalette::ToolTipText, QColor(skin.text));
        // The faded text colour in every group, not only the Disabled one.
        palette.setColor(group, QPalette::PlaceholderText, disabled_text);
        // A disabled selection is drawn in the faded window-text colour.
        palette.setColor(group, QPalette::Highlight, disabled ? disabled_window_text : QColor(skin.highlight));
        palette.setColor(group, QPalette::HighlightedText, QColor(skin.highlighted_text));
        palette.setColor(group, QPalette::Link, QColor(skin.highlight));
        // darker(130) gives about 1/1.3 of the highlight's brightness for visited links.
        palette.setColor(group, QPalette::LinkVisited, QColor(skin.highlight).darker(130));
    }
    return palette;
}

QColor rotate_hue(const QColor& color, int degrees)
{
    QColor hsl = color.toHsl();
    // QColor reports hue -1 for colours without one, so greys, black and white come back
    // unchanged.
    if (hsl.hslHueF() < 0) return color;  // greys have no hue to turn
    // Any offset is first brought into 0..359: -90 becomes 270, which adds 0.75 to the hue.
    float hue = hsl.hslHueF() + static_cast<float>(((degrees % 360) + 360) % 360) / 360.0f;
    // Both parts are below 1, so one subtraction wraps the sum: 0.5 plus 0.75 gives 0.25.
    if (hue >= 1.0f) hue -= 1.0f;
    return QColor::fromHslF(hue, hsl.hslSaturationF(), hsl.lightnessF(), hsl.alphaF()).toRgb();
}

}  // namespace

const std::vector<std::string>& TSkinManager::BuiltinSkins()
{
    // Built once, on the first call, from the table.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const SkinColours& skin : kSkins) list.emplace_back(skin.name);
        return list;
    }();
    return names;
}

TSkinManager::TSkinManager(const std::vector<std::string>& internal_skins)
{
    // Unknown names are dropped; the rest keep their order, duplicates included.
    for (const std::string& name : internal_skins)
        if (find_skin(name) != nullptr) internal_skins_.push_back(name);
}

TSkinManager::~TSkinManager()
{
    // Gives back the platform's style and palette, but only while an application object still
    // exists.
    if (qApp != nullptr) SetActive(false);
}

void TSkinManager::SetSkinName(const std::string& name)
{
    // A name not offered, even a built-in one this manager leaves out, becomes the default skin,
    // which is stored whether or not it is itself offered.
    const bool offered = std::find(internal_skins_.begin(), internal_skins_.end(), name) != internal_skins_.end();
    skin_name_ = offered ? name : kDefaultSkinName;
    // An inactive manager only stores the choice; SetActive(true) applies it later.
    if (active_) apply();
}

void TSkinManager::SetHueOffset(int degrees)
{
    hue_offset_ = degrees;
    if (active_) apply();
}

void TSkinManager::SetActive(bool active)
{
    // A repeated call does nothing, so the saved style name is never overwritten with Fusion.
    if (active == active_) return;
    active_ = active;
    if (active) {
        // Recorded before apply replaces the style with Fusion.
        standard_style_ = QApplication::style()->name();
        apply();
        return;
    }
    // If the saved name no longer gives a style, the current style stays.
    if (QStyle* style = QStyleFactory::create(standard_style_)) QApplication::setStyle(style);
    // A palette that sets no colour hands every colour back to the platform.
    QApplication::setPalette(QPalette());
}

QPalette TSkinManager::SkinPalette(const std::string& name, int hue_offset)
{
    QPalette palette = base_palette(skin_or_default(name));
    // Offsets such as 360 or -720 skip the rotation as well.
    if (hue_offset % 360 == 0) return palette;
    // Turns every role in every group, the derived shades included; greys keep their colour.
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        const auto group = static_cast<QPalette::ColorGroup>(g);
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto role = static_cast<QPalette::ColorRole>(r);
            palette.setColor(group, role, rotate_hue(palette.color(group, role), hue_offset));
        }
    }
    return palette;
}

void TSkinManager::apply() const
{
    // Fusion is made only when another style is in use; otherwise only the palette changes.
    if (QApplication::style()->name().compare("fusion", Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(SkinPalette(skin_name_, hue_offset_));
}
