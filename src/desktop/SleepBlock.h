#pragma once
// Keeps the computer from sleeping while any machine holds it: each machine
// holds it from the open of its port until its ending, and the computer may
// sleep again once the last one has let go.

class SleepBlock
{
public:
    virtual ~SleepBlock() = default;

    void hold()
    {
        if (m_holders++ == 0)
            keepAwake();
    }
    void letGo()
    {
        if (m_holders > 0 && --m_holders == 0)
            letSleep();
    }
    bool held() const { return m_holders > 0; }

protected:
    // Every hold is let go at once (the transfers have ended, the program
    // ends).
    void forgetHolders() { m_holders = 0; }
    virtual void keepAwake() = 0;
    virtual void letSleep() = 0;

private:
    int m_holders = 0;
};
