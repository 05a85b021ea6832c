// The association elements of the music description and the controller
// templates: what is built, in which order, and every failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "music/music_folder.h"
#include "support/death.h"
#include "util/music/music.h"

namespace {

struct ModulatorConfigTest : ::testing::Test {
    // SDL's dummy driver needs no sound device, so the tests can run on a machine without audio.
    // The variable has to be set before SDL audio starts, hence in SetUp; the last argument 1
    // replaces a value already in the environment.
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

// The two ranges split the controller values 0 to 127 in half: the lower half selects 1/4, a
// period of 1 beat, and the upper half 1/8 triplet, a third of a beat. Tests store this text as
// cutoff.xml, the name that lfo() refers to.
const char* const kTemplate =
    "<unit><template>"
    "<range><min>0</min><max>63</max><value><numerator>1</numerator>"
    "<denominator>4</denominator></value></range>"
    "<range><min>64</min><max>127</max><value><numerator>1</numerator>"
    "<denominator>8t</denominator></value></range>"
    "</template></unit>";

// An LFO association for track `track` with `wave` and denominator text.
std::string lfo(const std::string& track, const std::string& wave, const std::string& denominator) {
    // The arguments go into the XML unescaped. Callers depend on the exact text: they search for
    // "<lfo>", "cutoff" and "<numerator>1", and insert an intensity at size() - 4, just before the
    // closing "</a>". Changing the layout or the element name "a" would break those edits and the
    // expected messages.
    return "<a association=\"" + track + "\"><lfo><wave>" + wave +
           "</wave><tempo><numerator>1</numerator><denominator>" + denominator +
           "</denominator><controller><cc>74</cc><template file=\"cutoff.xml\"/></controller>"
           "</tempo></lfo></a>";
}

// Each phase has a different slope, and the times differ too, so a mix-up between attack, decay
// and release would show in the checks.
const char* const kEnvelope =
    "<envelope><attack unit=\"s\" slope=\"exp\">0.5</attack>"
    "<decay unit=\"s\" slope=\"linear\">0.25</decay>"
    "<sustain unit=\"percent\">75</sustain>"
    "<release unit=\"s\" slope=\"exp_inv\">1</release></envelope>";

}  // namespace

using ModulatorConfigDeathTest = ModulatorConfigTest;

// The four associations alternate between the tracks: Lead, Bass, Lead, Bass. Each track must
// therefore end up with its own two in document order: LFO then arp for Lead, envelope then LFO
// for Bass. The element names a, b and c differ to show that the association attribute alone picks
// the track.
TEST_F(ModulatorConfigTest, BuildsModulatorsInDocumentOrder) {
    MusicFolder folder(500000);  // 120 bpm
    folder.write("cutoff.xml", kTemplate);
    std::string path = folder.description(
        lfo("Lead", "sine", "8t") +
        "<b association=\"Bass\">" + std::string(kEnvelope) + "<intensity unit=\"float\">0.5</intensity></b>"
        "<c association=\"Lead\"><arp><pattern>down</pattern><octaves>2</octaves>"
        "<numerator>3</numerator><denominator>4</denominator></arp></c>" +
        lfo("Bass", "saw", "4"));
    // The constructor does all the parsing, so every file the description refers to has to exist
    // by now.
    Music music(path.c_str());
    // The envelope times below are converted from seconds to beats with this tempo, so a wrong
    // value here would make the later failures misleading; the ASSERT stops the test first.
    ASSERT_FLOAT_EQ(music.bpm, 120.0f);
    const MidiTrack& lead = music.midi->tracks.at(0);
    const MidiTrack& bass = music.midi->tracks.at(1);
    ASSERT_EQ(lead.modulators.size(), 2u);
    ASSERT_EQ(bass.modulators.size(), 2u);

    // The track holds its modulators through a base class pointer. The cast yields null for any
    // other kind, and the ASSERT after it keeps the test from dereferencing that null.
    const LFO* l = dynamic_cast<const LFO*>(lead.modulators[0].get());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->wave, LFO_SINE);
    EXPECT_EQ(l->controller, 74);
    // A period is numerator * 4 / denominator beats, times 2/3 for a triplet: 1 * 4 / 8 * 2/3 =
    // 0.333333.
    EXPECT_FLOAT_EQ(l->period, 0.3333333f);
    // The association has no intensity element, so the LFO keeps full intensity.
    EXPECT_FLOAT_EQ(l->intensity, 1.0f);
    EXPECT_EQ(l->range_min, (std::vector<uint8_t>{0, 64}));
    EXPECT_EQ(l->range_max, (std::vector<uint8_t>{63, 127}));
    // Minimum, maximum and period are parallel vectors, one entry for each range of the template;
    // the size is asserted before the periods are indexed.
    ASSERT_EQ(l->range_period.size(), 2u);
    EXPECT_FLOAT_EQ(l->range_period[0], 1.0f);
    EXPECT_FLOAT_EQ(l->range_period[1], 0.3333333f);

    const Arp* arp = dynamic_cast<const Arp*>(lead.modulators[1].get());
    ASSERT_NE(arp, nullptr);
    EXPECT_EQ(arp->pattern, ARP_DOWN);
    EXPECT_EQ(arp->octaves, 2);
    // 3 * 4 / 4 = 3 beats.
    EXPECT_FLOAT_EQ(arp->period, 3.0f);
    // An arp has no controller element, and -1 marks that none is assigned; 0 would not do, as it
    // is a valid controller number.
    EXPECT_EQ(arp->controller, -1);

    const ADSR* env = dynamic_cast<const ADSR*>(bass.modulators[0].get());
    ASSERT_NE(env, nullptr);
    EXPECT_FLOAT_EQ(env->attack, 1.0f);  // 0.5 s at 120 bpm
    EXPECT_EQ(env->attack_slope, SLOPE_EXP);
    // 0.25 s * 120 / 60 = 0.5 beats; the release of 1 s becomes 2 beats in the same way.
    EXPECT_FLOAT_EQ(env->decay, 0.5f);
    EXPECT_EQ(env->decay_slope, SLOPE_LINEAR);
    // Sustain is a level and not a time, so it is scaled from percent to a fraction and does not
    // depend on the tempo.
    EXPECT_FLOAT_EQ(env->sustain, 0.75f);
    EXPECT_FLOAT_EQ(env->release, 2.0f);
    EXPECT_EQ(env->release_slope, SLOPE_EXP_INV);
    EXPECT_FLOAT_EQ(env->intensity, 0.5f);
    const LFO* saw = dynamic_cast<const LFO*>(bass.modulators[1].get());
    ASSERT_NE(saw, nullptr);
    EXPECT_EQ(saw->wave, LFO_SAW);
    EXPECT_FLOAT_EQ(saw->period, 1.0f);
}

// The first kind present wins: lfo, then envelope, then arp; texts that do
// not convert give -1 (and no triplet); an intensity that does not convert
// gives 0.
TEST_F(ModulatorConfigTest, PrecedenceAndUnconvertedTexts) {
    MusicFolder folder;
    folder.write("cutoff.xml", kTemplate);
    std::string both = lfo("Lead", "sine", "4");
    // The envelope goes in front of the LFO inside the same association, so the result below can't
    // come from simply taking the first child in the document.
    both.insert(both.find("<lfo>"), kEnvelope);
    std::string path = folder.description(
        both + "<e association=\"Bass\"><arp><pattern>up</pattern><octaves>x</octaves>"
               "<numerator>1</numerator><denominator>-</denominator></arp>"
               "<intensity unit=\"float\">much</intensity></e>");
    Music music(path.c_str());
    const MidiTrack& lead = music.midi->tracks.at(0);
    // One association yields at most one modulator: the envelope beside the LFO is ignored, not
    // added as a second entry.
    ASSERT_EQ(lead.modulators.size(), 1u);
    EXPECT_EQ(lead.modulators[0]->kind, MODULATOR_LFO);
    const Arp* arp = dynamic_cast<const Arp*>(music.midi->tracks.at(1).modulators.at(0).get());
    ASSERT_NE(arp, nullptr);
    EXPECT_EQ(arp->octaves, -1);
    // A negative period is accepted for an arp, whereas an LFO period has to be above 0.
    EXPECT_FLOAT_EQ(arp->period, -4.0f);  // 1 * 4 / -1
    EXPECT_FLOAT_EQ(arp->intensity, 0.0f);
}

// Nearly every case is correct up to the point it breaks, so the table also pins the order of the
// checks. An empty attack still reports the missing decay, which shows that all four envelope
// children are looked up before any is parsed. With all four present, a bad attack unit is
// reported before the empty decay is looked at.
TEST_F(ModulatorConfigDeathTest, BrokenAssociations) {
    MusicFolder folder;
    folder.write("cutoff.xml", kTemplate);
    const std::string env_head = "<a association=\"Bass\"><envelope>";
    // The messages quote the source expressions of the parser's null checks, so renaming a
    // variable such as tempo_element there changes the expected text here.
    struct Case { std::string children, message; } cases[] = {
        {"<a association=\"Lead\"><lfo/></a>", "lfo_element->FirstChildElement( \"wave\" ) is NULL"},
        {lfo("Lead", "square", "4"), "Unrecognized LFO wave type: square"},
        {"<a association=\"Lead\"><lfo><wave>saw</wave></lfo></a>", "tempo_element is NULL"},
        {"<a association=\"Lead\"><lfo><wave>saw</wave><tempo/></lfo></a>",
         "tempo_element->FirstChildElement( \"numerator\" ) is NULL"},
        {"<a association=\"Lead\"><lfo><wave>saw</wave><tempo><numerator>1</numerator></tempo></lfo></a>",
         "tempo_element->FirstChildElement( \"denominator\" ) is NULL"},
        {"<a association=\"Lead\"><lfo><wave>saw</wave><tempo><numerator>1</numerator>"
         "<denominator>4</denominator></tempo></lfo></a>",
         "tempo_element->FirstChildElement( \"controller\" ) is NULL"},
        {"<a association=\"Lead\"><lfo><wave>saw</wave><tempo><numerator>1</numerator>"
         "<denominator>4</denominator><controller/></tempo></lfo></a>",
         "tempo_element->FirstChildElement( \"controller\" )->FirstChildElement( \"cc\" ) is NULL"},
        {"<a association=\"Lead\"><lfo><wave>saw</wave><tempo><numerator>1</numerator>"
         "<denominator>4</denominator><controller><cc>1</cc></controller></tempo></lfo></a>",
         "tempo_element->FirstChildElement( \"controller\" )->FirstChildElement( \"template\" ) is NULL"},
        {env_head + "</envelope></a>", "env_element->FirstChildElement( \"attack\" ) is NULL"},
        {env_head + "<attack/></envelope></a>", "env_element->FirstChildElement( \"decay\" ) is NULL"},
        {env_head + "<attack/><decay/></envelope></a>", "env_element->FirstChildElement( \"sustain\" ) is NULL"},
        {env_head + "<attack/><decay/><sustain/></envelope></a>",
         "env_element->FirstChildElement( \"release\" ) is NULL"},
        {env_head + "<attack unit=\"ms\" slope=\"exp\">5</attack><decay/><sustain/><release/></envelope></a>",
         "Unrecognized unit type: ms"},
        {env_head + "<attack unit=\"s\" slope=\"log\">5</attack><decay/><sustain/><release/></envelope></a>",
         "Unrecognized slope type: log"},
        {env_head + "<attack unit=\"s\" slope=\"exp\">1</attack><decay unit=\"s\" slope=\"exp\">1</decay>"
         "<sustain unit=\"float\">1</sustain><release/></envelope></a>",
         "Unrecognized unit type: float"},
        {"<a association=\"Lead\"><arp/></a>", "arp_element->FirstChildElement( \"pattern\" ) is NULL"},
        {"<a association=\"Lead\"><arp><pattern>random</pattern></arp></a>", "Unrecognized arp pattern: random"},
        {"<a association=\"Lead\"><arp><pattern>up</pattern></arp></a>",
         "arp_element->FirstChildElement( \"octaves\" ) is NULL"},
        {"<a association=\"Lead\"><arp><pattern>up</pattern><octaves>1</octaves></arp></a>",
         "arp_element->FirstChildElement( \"numerator\" ) is NULL"},
        {"<a association=\"Lead\"><arp><pattern>up</pattern><octaves>1</octaves><numerator>1</numerator></arp></a>",
         "arp_element->FirstChildElement( \"denominator\" ) is NULL"},
        {lfo("Lead", "sine", "4").insert(lfo("Lead", "sine", "4").size() - 4, "<intensity unit=\"percent\">5</intensity>"),
         "Unexpected intensity unit: percent"},
        {"<a association=\"Lead\"><intensity unit=\"float\">1</intensity></a>",
         "Music description: the association element \"a\" sets an intensity for track \"Lead\", which has no modulator yet"},
        {"<a><arp/></a>", "Music description: the association element \"a\" has no attribute \"association\""},
        {"<x association=\"Strings\"/>",
         "Music description: the association element \"x\" names the track \"Strings\", which the MIDI file does not have"},
        {env_head + "<attack slope=\"exp\">1</attack><decay/><sustain/><release/></envelope></a>",
         "Music description: the element \"attack\" of the association \"a\" for track \"Bass\" has no attribute \"unit\""},
        {"<a association=\"Lead\"><lfo><wave>saw</wave><tempo><numerator>1</numerator>"
         "<denominator>4</denominator><controller><cc>1</cc><template/></controller></tempo></lfo></a>",
         "Music description: the element \"template\" of the association \"a\" for track \"Lead\" has no attribute \"file\""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a file of its own, numbered by n, with its fragment placed unchanged
        // between the modulators tags.
        std::string path = folder.write("case" + std::to_string(n++) + ".xml",
                                        "<modulators stream_filename=\"song.ogg\" mididata_filename=\"song.mid\">" +
                                            c.children + "</modulators>");
        // Construction alone has to end the program. The streamed fragment identifies the failing
        // case, since the loop reports the same line for all of them.
        EXPECT_FATAL(Music music(path.c_str()), c.message) << c.children;
    }
}

TEST_F(ModulatorConfigDeathTest, BrokenControllerTemplates) {
    MusicFolder folder;
    // Left open inside the value element, so that a case can complete it with a denominator or
    // close it without one.
    const std::string range = "<range><min>0</min><max>1</max><value><numerator>1</numerator>";
    // In the denominator case the first range is complete and only the second lacks the element,
    // which shows that later ranges are checked as well.
    struct Case { std::string text, message; } cases[] = {
        {"<units/>", "element is NULL"},
        {"<unit/>", "element->FirstChildElement( \"template\" ) is NULL"},
        {"<unit><template/></unit>", "element->FirstChildElement( \"template\" )->FirstChildElement( \"range\" ) is NULL"},
        {"<unit><template><range/></template></unit>", "cur_el->FirstChildElement( \"min\" ) is NULL"},
        {"<unit><template><range><min>0</min></range></template></unit>", "cur_el->FirstChildElement( \"max\" ) is NULL"},
        {"<unit><template><range><min>0</min><max>1</max></range></template></unit>",
         "cur_el->FirstChildElement( \"value\" ) is NULL"},
        {"<unit><template><range><min>0</min><max>1</max><value/></range></template></unit>",
         "cur_el->FirstChildElement( \"value\" )->FirstChildElement( \"numerator\" ) is NULL"},
        {"<unit><template>" + range + "<denominator>4</denominator></value></range>" + range +
             "</value></range></template></unit>",
         "cur_el->FirstChildElement( \"value\" )->FirstChildElement( \"denominator\" ) is NULL"},
        {"<unit><template>", "Could not load " + folder.dir + "/music/cutoff.xml. Error='Error reading Element value.'. Exiting.\n"},
    };
    // The description stays the same for the whole table; only the template it names is rewritten,
    // so each Music has to read cutoff.xml afresh.
    std::string path = folder.description(lfo("Lead", "sine", "4"));
    for (const Case& c : cases) {
        folder.write("cutoff.xml", c.text);
        EXPECT_FATAL(Music music(path.c_str()), c.message) << c.text;
    }
    // Swaps the 6 letters of "cutoff" for "nothing", a template that is never written. Both lfo()
    // calls get the same arguments and return equal strings, so the position found in one is valid
    // in the other.
    std::string missing = folder.write("missing.xml",
        "<modulators stream_filename=\"song.ogg\" mididata_filename=\"song.mid\">" +
        lfo("Lead", "sine", "4").replace(lfo("Lead", "sine", "4").find("cutoff"), 6, "nothing") +
        "</modulators>");
    EXPECT_FATAL(Music music(missing.c_str()),
                 "Could not load " + folder.dir + "/music/nothing.xml. Error='Failed to open file'. Exiting.\n");
}

// Values that would make a modulator infinite or NaN end the program naming
// the element and the value; an envelope phase of 0 s is an instant one.
TEST_F(ModulatorConfigDeathTest, PeriodsAndPhasesMustStayFinite) {
    MusicFolder folder;
    folder.write("cutoff.xml", kTemplate);
    const std::string head = "<a association=\"Bass\"><envelope>";
    // Takes the four values as text, not as numbers, so that cases can pass "nan", "-inf" or
    // "1e39" just as a file would state them.
    auto envelope = [&](const std::string& attack, const std::string& decay,
                        const std::string& sustain, const std::string& release) {
        return head + "<attack unit=\"s\" slope=\"exp\">" + attack + "</attack><decay unit=\"s\" slope=\"exp\">" +
               decay + "</decay><sustain unit=\"percent\">" + sustain +
               "</sustain><release unit=\"s\" slope=\"linear\">" + release + "</release></envelope></a>";
    };
    std::string with_intensity = lfo("Lead", "sine", "4");
    // "nan" does convert to a float, unlike the word "much" in the test above, which gives 0. It
    // therefore reaches the check for finite values.
    with_intensity.insert(with_intensity.size() - 4, "<intensity unit=\"float\">nan</intensity>");
    std::string zero_numerator = lfo("Lead", "saw", "4");
    // "<numerator>1" is 12 characters long, so only the digit changes.
    zero_numerator.replace(zero_numerator.find("<numerator>1"), 12, "<numerator>0");
    // The triplet case works out as 1 * 4 / -4 * 2/3 = -0.666667. A denominator of 0 is reported
    // as a period of 0 beats, not as infinity. The decay of 1e39 is above the largest float, about
    // 3.4e38, and so is reported as inf.
    struct Case { std::string children, message; } cases[] = {
        {lfo("Lead", "sine", "0"),
         "Music description: the LFO tempo 1 / 0 of the association \"a\" for track \"Lead\" gives a "
         "period of 0 beats; it must be above 0"},
        {lfo("Lead", "saw", "-4t"),
         "Music description: the LFO tempo 1 / -4 (triplet) of the association \"a\" for track \"Lead\" "
         "gives a period of -0.666667 beats; it must be above 0"},
        {zero_numerator,
         "Music description: the LFO tempo 0 / 4 of the association \"a\" for track \"Lead\" gives a "
         "period of 0 beats; it must be above 0"},
        {envelope("-0.5", "1", "50", "1"),
         "Music description: the envelope's attack of the association \"a\" for track \"Bass\" is -0.5 s; "
         "it must be a finite value of 0 or more"},
        {envelope("1", "1e39", "50", "1"),
         "Music description: the envelope's decay of the association \"a\" for track \"Bass\" is inf s; "
         "it must be a finite value of 0 or more"},
        {envelope("1", "1", "nan", "1"),
         "Music description: the envelope's sustain of the association \"a\" for track \"Bass\" is nan "
         "percent; it must be a finite value of 0 or more"},
        {envelope("1", "1", "50", "-inf"),
         "Music description: the envelope's release of the association \"a\" for track \"Bass\" is -inf s; "
         "it must be a finite value of 0 or more"},
        {with_intensity,
         "Music description: the intensity of the association element \"a\" for track \"Lead\" is nan; "
         "it must be finite"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string path = folder.write("finite" + std::to_string(n++) + ".xml",
                                        "<modulators stream_filename=\"song.ogg\" mididata_filename=\"song.mid\">" +
                                            c.children + "</modulators>");
        EXPECT_FATAL(Music music(path.c_str()), c.message) << c.children;
    }

    // A controller template range replaces the LFO's period: the same rule.
    folder.write("cutoff.xml", "<unit><template><range><min>0</min><max>9</max><value><numerator>1"
                               "</numerator><denominator>0</denominator></value></range></template></unit>");
    // The LFO's own tempo of 1 / 4 is valid, so only the template's range can cause the failure.
    // This has to follow the loop, whose LFO cases need the intact cutoff.xml.
    std::string path = folder.description(lfo("Lead", "sine", "4"));
    EXPECT_FATAL(Music music(path.c_str()),
                 "Controller template " + folder.dir + "/music/cutoff.xml: the range for controller "
                 "values 0 to 9 has the tempo 1 / 0, a period of 0 beats; it must be above 0");

    // Finite seconds that are infinite beats at the file's tempo (1 microsecond
    // per quarter note is 60,000,000 bpm).
    MusicFolder fast(1);
    // At 60,000,000 bpm a second is 1,000,000 beats, so 1e37 s passes the check on seconds but
    // becomes 1e43 beats, beyond the float range. The folder needs no template because an envelope
    // names none.
    std::string fast_path = fast.description(envelope("1e37", "1", "50", "1"));
    EXPECT_FATAL(Music music(fast_path.c_str()),
                 "Music description: the envelope's attack of the association \"a\" for track \"Bass\" is "
                 "inf beats at 6e+07 bpm; it must be finite");
}

// Attack and release take no time, the decay of 0.5 s lasts 1 beat at 120 bpm, and the sustain
// level is 0. Each evaluation below can then be traced to a single phase.
TEST_F(ModulatorConfigTest, InstantEnvelopePhasesAreAccepted) {
    MusicFolder folder(500000);  // 120 bpm
    std::string path = folder.description(
        "<a association=\"Bass\"><envelope><attack unit=\"s\" slope=\"exp\">0</attack>"
        "<decay unit=\"s\" slope=\"exp\">0.5</decay><sustain unit=\"percent\">0</sustain>"
        "<release unit=\"s\" slope=\"exp_inv\">0</release></envelope></a>");
    Music music(path.c_str());
    Modulator* env = music.midi->tracks.at(1).modulators.at(0).get();
    // A second argument of -1 means that the note is still held. With an instant attack the
    // envelope is at its peak at beat 0 already, where a ramp computed as elapsed time over attack
    // length would be 0 / 0.
    EXPECT_FLOAT_EQ(env->evaluate(0.0f, -1.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(env->evaluate(1.0f, -1.0f, 0.0f), 0.0f);  // decayed after one beat
    // At beat 0.5 the decay is only half done, so the value of exactly 0 comes from the instant
    // release and not from the sustain level.
    EXPECT_FLOAT_EQ(env->evaluate(0.5f, 0.25f, 0.0f), 0.0f);  // released at once
}
