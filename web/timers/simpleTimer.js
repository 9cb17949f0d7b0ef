import { createApp } from 'vue';
import SimpleTimer from './SimpleTimer.vue';

createApp(SimpleTimer).mount('#app');
