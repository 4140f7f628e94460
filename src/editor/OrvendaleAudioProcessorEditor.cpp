#include "editor/OrvendaleAudioProcessorEditor.h"

#include "editor/Analyzer.h"
#include "processor/OrvendaleAudioProcessor.h"

OrvendaleAudioProcessorEditor::OrvendaleAudioProcessorEditor(OrvendaleAudioProcessor& p)
    : juce::AudioProcessorEditor(p),
      processor(p),
      sliderManager(236, p),
      windowManager(p),
      formantShaping(p, &sliderManager),
      miniAnalyzer(p),
      pitchLine(p)
{
    versionLabel.setFont(juce::Font(10.0f));
    versionLabel.setJustificationType(juce::Justification::right);
    versionLabel.setColour(juce::Label::textColourId, juce::Colour(0x7FFFFFFFu));

    // Back to front: the pitch line over the curve and the analyzer, the
    // label over everything.
    addAndMakeVisible(sliderManager);
    addAndMakeVisible(formantShaping);
    addAndMakeVisible(windowManager);
    addAndMakeVisible(miniAnalyzer);
    addAndMakeVisible(pitchLine);
    addAndMakeVisible(versionLabel);

    // paint covers every pixel, so nothing behind the editor needs drawing.
    setOpaque(true);
    setSize(640, 480);
    startTimer(16);
}

OrvendaleAudioProcessorEditor::~OrvendaleAudioProcessorEditor() { stopTimer(); }

void OrvendaleAudioProcessorEditor::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
    g.setColour(juce::Colour(0xFFFFFFFFu));
    g.drawLine(20.0f, 310.0f, 179.0f, 310.0f);
    g.drawLine(20.0f, 400.0f, 179.0f, 400.0f);
    g.drawLine(180.0f, 20.0f, 180.0f, h - 20.0f);
    g.drawLine(181.0f, 278.0f, w - 20.0f, 278.0f);
}

void OrvendaleAudioProcessorEditor::resized()
{
    sliderManager.setBounds(15, 10, 160, 390);
    windowManager.setBounds(30, 412, 120, 52);
    formantShaping.setBounds(181, 10, 439, 267);
    miniAnalyzer.setBounds(181, 279, 439, 181);

    // Over the curve area of the formant-shaping panel and down to the
    // analyzer's bottom edge.
    const auto f = formantShaping.getBounds();
    const int inset = static_cast<int>(static_cast<float>(f.getWidth()) * 0.3f * 0.5f);
    const int top = f.getY() + f.getHeight() - 236;
    pitchLine.setBounds(f.getX() + inset, top, f.getWidth() - 2 * inset, 460 - top);

    versionLabel.setBounds(2, getHeight() - 18, getWidth(), 20);
}

void OrvendaleAudioProcessorEditor::timerCallback()
{
    // A minimised or hidden window would still be drawn off screen. The
    // panels repaint themselves when they change; only the pitch line
    // follows the engine from here.
    if (! pauseWhileHidden(*this, *this) && isShownOnScreen(*this))
        pitchLine.follow();
}
